// A MIME message with a short text and every file attached (base64), with the headers From,
// To, Subject, Date and Message-ID.
#pragma once

#include <string>
#include <vector>

#include "mail/MailAddress.h"

namespace fenrowe {

class MimeMessage {
 public:
  // Header texts must not hold line breaks or other control characters.
  static bool IsHeaderSafe(const std::string& text);

  // A header text as it stands when it is plain ASCII, else as RFC 2047 encoded words (UTF-8,
  // base64), each short enough for a header line and holding whole characters.
  static std::string EncodedWords(const std::string& text);

  // false with `error` set when a file cannot be read.
  static bool Build(const MailAddress& from, const MailAddress& to, const std::string& subject,
                    const std::vector<std::string>& files, std::string& message, std::string& error);

 private:
  static std::string Base64Lines(const std::string& data);
  static std::string MessageId(const MailAddress& from);
  static std::string ContentType(const std::string& path);
  static std::string FileNameParameter(const std::string& name);
};

}  // namespace fenrowe
