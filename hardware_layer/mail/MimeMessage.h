// A mail message as libcurl's MIME parts of one SMTP transfer: the headers From, To, Subject,
// Date and Message-ID, a short text and every file attached (base64). libcurl writes the
// multipart structure and the base64 lines and reads each file as it sends, so that a message
// never holds its attachments in memory.
#pragma once

#include <string>
#include <vector>

#include <curl/curl.h>

#include "mail/MailAddress.h"

namespace fenrowe {

class MimeMessage {
 public:
  // The message belongs to the transfer `curl` and lives as long as the transfer uses it.
  explicit MimeMessage(CURL* curl);
  ~MimeMessage();
  MimeMessage(const MimeMessage&) = delete;
  MimeMessage& operator=(const MimeMessage&) = delete;

  // Sets the transfer's message; false with `error` set when a file cannot be read.
  bool Build(const MailAddress& from, const MailAddress& to, const std::string& subject,
             const std::vector<std::string>& files, std::string& error);

 private:
  bool Attach(const std::string& file, std::string& error);
  static std::string MessageId(const MailAddress& from);
  static std::string ContentType(const std::string& path);
  static std::string FileNameParameter(const std::string& name);

  CURL* m_curl;
  curl_mime* m_mime;
  curl_slist* m_headers = nullptr;
};

}  // namespace fenrowe
