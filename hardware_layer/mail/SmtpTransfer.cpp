/*
 * Sends one decoded request through libcurl. SendBySmtp parses both addresses and checks the
 * subject, starts libcurl and owns the easy handle. Transfer builds a MimeMessage on that handle,
 * sets the envelope, login, TLS level and time limits, and performs a single transfer. The message
 * is destroyed when Transfer returns, before the handle is cleaned up.
 */
#include "mail/SmtpTransfer.h"

#include <memory>

#include <curl/curl.h>

#include "mail/HeaderText.h"
#include "mail/MailAddress.h"
#include "mail/MimeMessage.h"

namespace fenrowe {

namespace {
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kTransferTimeoutSeconds = 300;

curl_usessl TlsLevel(const std::string& tls) {
  if (tls == "none") return CURLUSESSL_NONE;
  if (tls == "try") return CURLUSESSL_TRY;
  // Any other value, including an empty or misspelled one, requires TLS.
  return CURLUSESSL_ALL;
}

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

bool Transfer(CURL* curl, const SmtpRequest& request, const MailAddress& from, const MailAddress& to,
              std::string& error) {
  // `message` holds the MIME parts and header list that the handle points at, so it must stay
  // alive through curl_easy_perform.
  MimeMessage message(curl);
  if (!message.Build(from, to, request.subject, request.files, error)) return false;
  // The envelope names the bare addresses; the display names are the headers' business.
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + to.Address() + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Only SMTP schemes are allowed, so a URL with any other scheme fails instead of being fetched.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(TlsLevel(request.tls)));
  const std::string mailFrom = "<" + from.Address() + ">";
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  // An empty user means no login, and the password is then not set at all.
  if (!request.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
  }
  // Keeps libcurl from using signals, for example for its timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // The transfer limit covers the whole send, connecting included.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  if (result != CURLE_OK) {
    error = std::string("SMTP: ") + curl_easy_strerror(result);
    return false;
  }
  return true;
}
}  // namespace

bool SendBySmtp(const SmtpRequest& request, std::string& error) {
  const auto from = MailAddress::Parse(request.from);
  const auto to = MailAddress::Parse(request.to);
  if (!from || !to || !header_text::IsSafe(request.subject)) {
    error = "SMTP needs a recipient, a From address and a one-line subject";
    return false;
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    error = "libcurl cannot start";
    return false;
  }
  // The unique_ptr cleans up the handle on every return path.
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) {
    error = "libcurl not available";
    return false;
  }
  return Transfer(curl.get(), request, *from, *to, error);
}

}  // namespace fenrowe
