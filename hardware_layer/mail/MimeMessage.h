// A MIME message with a short text and every file attached (base64).
#pragma once

#include <string>
#include <vector>

namespace fenrowe {

class MimeMessage {
 public:
  // Header texts must not hold line breaks or other control characters.
  static bool IsHeaderSafe(const std::string& text);

  // false with `error` set when a file cannot be read.
  static bool Build(const std::string& from, const std::string& to, const std::string& subject,
                    const std::vector<std::string>& files, std::string& message, std::string& error);

 private:
  static std::string Base64Lines(const std::string& data);
  static std::string ContentType(const std::string& path);
  static std::string FileNameParameter(const std::string& name);
};

}  // namespace fenrowe
