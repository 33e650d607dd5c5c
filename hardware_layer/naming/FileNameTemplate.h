// Turns a file-name template into a file name (tags in README.md; the file-name dialog's
// tag help lists the same ones). The name is always one
// path component: no separator, no control character, no ";", never "", "." or "..".
#pragma once

#include <ctime>
#include <string>

namespace fenrowe {

class FileNameTemplate {
 public:
  static constexpr int kSerialLimit = 999999;
  // Room for the folder's counter suffix and extension the program adds to the name.
  static constexpr std::size_t kMaxNameBytes = 200;

  // `serial` may be null (the counter then shows 0). Unless `preview` is set, a template
  // with a counter advances *serial by one, from kSerialLimit back to 0.
  static std::string Build(const std::string& templ, int* serial, bool preview, const std::tm& now);

 private:
  static std::string Tag(const std::string& tag, const std::tm& now, int serial, bool& counted);
  static std::string MakeSafe(const std::string& name);
};

}  // namespace fenrowe
