/*
 * Builds one SMTP message inside a libcurl handle. Build appends the five headers to m_headers,
 * adds a text part and one part per file to m_mime, and only then sets both on the transfer. The
 * destructor first clears those options on the handle and then frees the lists, so the handle
 * never points at freed memory. The handle must outlive the message.
 */
#include "mail/MimeMessage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <random>
#include <sstream>

#include "mail/HeaderText.h"

namespace fenrowe {

namespace {
std::string DateHeader() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The local time zone is used, and %z writes it as a numeric offset such as +0100.
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

std::string RandomHex() {
  std::random_device device;
  std::ostringstream text;
  // Four random values are written in hex with no padding, so the length varies; the Message-ID
  // needs only the result to differ each time.
  text << std::hex << device() << device() << device() << device();
  return text.str();
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace


std::string MimeMessage::ContentType(const std::string& path) {
  // The extension is whatever follows the last dot; with no dot it is empty and gives
  // octet-stream. For example, "scan.JPG" gives "jpg", which gives image/jpeg.
  std::string extension = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.') + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "bmp") return "image/bmp";
  if (extension == "tif" || extension == "tiff") return "image/tiff";
  if (extension == "pdf") return "application/pdf";
  if (extension == "txt") return "text/plain";
  if (extension == "rtf") return "application/rtf";
  if (extension == "xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  return "application/octet-stream";
}

std::string MimeMessage::FileNameParameter(const std::string& name) {
  // Printable ASCII without a quote or backslash goes in quoted as is; an empty name also counts
  // as plain.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
  });
  if (plain) return "filename=\"" + name + "\"";
  // Other names go percent-encoded as UTF-8 (RFC 2231).
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded = "filename*=UTF-8''";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Anything outside letters, digits and ".-_" is percent-encoded byte by byte. For example, "é"
    // (UTF-8 C3 A9) becomes "%C3%A9" and a space becomes "%20".
    if (std::isalnum(byte) || c == '.' || c == '-' || c == '_') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

std::string MimeMessage::MessageId(const MailAddress& from) {
  // The result takes the shape <hex.seconds@domain of From>.
  return "<" + RandomHex() + "." + std::to_string(std::time(nullptr)) + "@" + from.Domain() + ">";
}

// curl_mime_init may give null; Build checks m_mime before using any part.
MimeMessage::MimeMessage(CURL* curl) : m_curl(curl), m_mime(curl_mime_init(curl)) {}

MimeMessage::~MimeMessage() {
  curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_mime_free(m_mime);
  curl_slist_free_all(m_headers);
}

bool MimeMessage::Build(const MailAddress& from, const MailAddress& to, const std::string& subject,
                        const std::vector<std::string>& files, std::string& error) {
  // libcurl adds MIME-Version and the multipart Content-Type with its boundary.
  for (const std::string& header :
       {"From: " + from.HeaderText(), "To: " + to.HeaderText(), "Subject: " + header_text::EncodedWords(subject),
        "Date: " + DateHeader(), "Message-ID: " + MessageId(from)}) {
    // curl_slist_append gives null on failure and leaves the old list intact, so m_headers is
    // replaced only on success and the destructor frees whatever was added.
    curl_slist* more = curl_slist_append(m_headers, header.c_str());
    if (!more) {
      error = "out of memory for the message";
      return false;
    }
    m_headers = more;
  }
  curl_mimepart* text = curl_mime_addpart(m_mime);
  // The line break before the next boundary belongs to the boundary; the note is ASCII, and says
  // so rather than leave libcurl to call it 8bit.
  const std::string note = std::to_string(files.size()) + " scanned file(s) attached.";
  // With a null m_mime, curl_mime_addpart also gives null, so this one check covers both. For two
  // files the note reads "2 scanned file(s) attached.".
  if (!m_mime || !text || curl_mime_data(text, note.c_str(), note.size()) != CURLE_OK ||
      curl_mime_type(text, "text/plain; charset=utf-8") != CURLE_OK || curl_mime_encoder(text, "7bit") != CURLE_OK) {
    error = "out of memory for the message";
    return false;
  }
  for (const std::string& file : files) {
    // Stops at the first file that fails. The parts added so far stay in m_mime and are freed by
    // the destructor, and the transfer options are never set.
    if (!Attach(file, error)) return false;
  }
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
  curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, m_mime);
  return true;
}

bool MimeMessage::Attach(const std::string& file, std::string& error) {
  curl_mimepart* part = curl_mime_addpart(m_mime);
  if (!part || curl_mime_filedata(part, file.c_str()) != CURLE_OK) {
    error = "cannot read " + file;
    return false;
  }
  // The name goes in a disposition of our own: libcurl would send a name that is not ASCII as
  // raw bytes, where RFC 2231 wants it percent-encoded.
  const std::string disposition = "Content-Disposition: attachment; " + FileNameParameter(BaseName(file));
  // The 1 passed to curl_mime_headers hands the list to the part, so it is freed along with
  // m_mime.
  curl_slist* headers = curl_slist_append(nullptr, disposition.c_str());
  if (!headers || curl_mime_headers(part, headers, 1) != CURLE_OK || curl_mime_encoder(part, "base64") != CURLE_OK ||
      curl_mime_type(part, ContentType(file).c_str()) != CURLE_OK) {
    error = "out of memory for the message";
    return false;
  }
  return true;
}

}  // namespace fenrowe
