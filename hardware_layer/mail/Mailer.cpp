#include "mail/Mailer.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>

#include "mail/MimeMessage.h"
#include "support/LayerErrors.h"

extern char** environ;

namespace fenrowe {

namespace {
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kTransferTimeoutSeconds = 300;

curl_usessl TlsLevel(const std::string& tls) {
  if (tls == "none") return CURLUSESSL_NONE;
  if (tls == "try") return CURLUSESSL_TRY;
  return CURLUSESSL_ALL;
}
}  // namespace

int Mailer::Send(const std::string& address, const std::vector<std::string>& files, std::string& error) const {
  if (files.empty()) {
    error = "no file to send";
    return hld_error::kBadArgument;
  }
  for (const auto& file : files) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      error = "not a file: " + file;
      return hld_error::kBadArgument;
    }
  }
  const std::string toText = address.empty() ? m_settings.to : address;
  const auto to = MailAddress::Parse(toText);
  if (!toText.empty() && !to) {
    error = "not a mail address: " + toText;
    return hld_error::kBadArgument;
  }
  return m_settings.smtpUrl.empty() ? HandToComposer(to, files, error) : SendSmtp(to, files, error);
}

bool Mailer::ReadPassword(std::string& password, std::string& error) const {
  if (m_settings.passwordFile.empty()) return true;
  const int fd = open(m_settings.passwordFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0) {
    if (fd >= 0) close(fd);
    error = "the password file must be the user's own regular file, readable by no one else";
    return false;
  }
  char buffer[1024];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  password.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  std::memset(buffer, 0, sizeof buffer);
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return true;
}

int Mailer::SendSmtp(const std::optional<MailAddress>& to, const std::vector<std::string>& files,
                     std::string& error) const {
  const auto from = MailAddress::Parse(m_settings.from);
  if (!to || !from || !MimeMessage::IsHeaderSafe(m_settings.subject)) {
    error = "SMTP needs a recipient, a From address and a one-line subject in the settings";
    return hld_error::kBadArgument;
  }
  std::string password;
  if (!ReadPassword(password, error)) return hld_error::kMailFailed;
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "libcurl not available";
    return hld_error::kMailFailed;
  }
  const int result = Transfer(curl, *from, *to, password, files, error);
  curl_easy_cleanup(curl);
  std::fill(password.begin(), password.end(), '\0');
  return result;
}

int Mailer::Transfer(CURL* curl, const MailAddress& from, const MailAddress& to, const std::string& password,
                     const std::vector<std::string>& files, std::string& error) const {
  MimeMessage message(curl);
  if (!message.Build(from, to, m_settings.subject, files, error)) return hld_error::kMailFailed;
  // The envelope names the bare addresses; the display names are the headers' business.
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + to.Address() + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_URL, m_settings.smtpUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(TlsLevel(m_settings.tls)));
  const std::string mailFrom = "<" + from.Address() + ">";
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  if (!m_settings.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_settings.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  if (result != CURLE_OK) {
    error = std::string("SMTP: ") + curl_easy_strerror(result);
    return hld_error::kMailFailed;
  }
  return 0;
}

int Mailer::HandToComposer(const std::optional<MailAddress>& to, const std::vector<std::string>& files,
                           std::string& error) const {
  // One argument per file and no shell: a file name can never become a command.
  std::vector<std::string> arguments{m_settings.composer, "--utf8", "--subject", m_settings.subject};
  for (const auto& file : files) arguments.insert(arguments.end(), {"--attach", file});
  if (to) arguments.push_back(to->Address());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    error = "cannot start " + m_settings.composer;
    return hld_error::kMailFailed;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = m_settings.composer + " did not take the message";
    return hld_error::kMailFailed;
  }
  return 0;
}

}  // namespace fenrowe
