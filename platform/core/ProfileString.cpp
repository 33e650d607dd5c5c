#include "ProfileString.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

std::string_view Trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// A value enclosed in one pair of matching quotes is given without them, as the Windows lookup does.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::optional<std::string> FindValue(const std::string& section, const std::string& key, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  bool inSection = false;
  for (bool first = true; std::getline(in, line); first = false) {
    std::string_view text = line;
    if (first && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    text = Trim(text);
    if (text.starts_with('[')) {
      std::string_view name = text.substr(1);
      name = name.substr(0, name.find(']'));
      inSection = EqualsNoCase(Trim(name), section);
      continue;
    }
    std::size_t equals = text.find('=');
    if (inSection && equals != std::string_view::npos && EqualsNoCase(Trim(text.substr(0, equals)), key)) {
      return std::string(Unquote(Trim(text.substr(equals + 1))));
    }
  }
  return std::nullopt;
}

}  // namespace

std::size_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                    char* buffer, std::size_t bufferSize, const std::string& file) {
  if (!buffer || bufferSize == 0) return 0;
  std::string value = FindValue(section, key, file).value_or(defaultValue);
  std::size_t length = std::min(value.size(), bufferSize - 1);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return length;
}
