/*
 * Turns errno values into UTF-16 messages and builds the system's name text. The os-release text
 * is read whole, PRETTY_NAME or NAME is picked from it with quotes and escapes removed, and the
 * kernel version from uname and this program's pointer width are added.
 */
#include "SystemText.h"

#include "TextConvert.h"

#include <string.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

std::size_t GetSystemErrorText(int code, std::u16string& text) {
  char buffer[256];
  // The GNU strerror_r returns its message, which need not be the buffer.
  const std::string_view message = ::strerror_r(code, buffer, sizeof buffer);
  // A message starting with "Unknown error" counts as none, so the caller gets "" and 0.
  if (message.empty() || message.starts_with("Unknown error")) {
    text.clear();
    return 0;
  }
  text = AnsiToWString(std::string(message));
  return text.size();
}

namespace {

// A value of an os-release line: quotes removed, a backslash escapes the next character.
std::string OsReleaseValue(std::string_view value) {
  // Only a matching pair goes: "'a'" gives a, but "'a" keeps its quote.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

std::string ReadOsRelease() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  return {};
}

}  // namespace

std::string OsReleaseName(const std::string& osRelease) {
  std::string name;
  std::istringstream lines(osRelease);
  for (std::string line; std::getline(lines, line);) {
    const std::string_view entry(line);
    // PRETTY_NAME ends the scan at once, while NAME is only a fallback and the last one seen wins.
    if (entry.starts_with("PRETTY_NAME=")) return OsReleaseValue(entry.substr(12));
    if (entry.starts_with("NAME=")) name = OsReleaseValue(entry.substr(5));
  }
  return name.empty() ? "Linux" : name;
}

bool GetOSNameText(char* buffer, std::size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return false;
  buffer[0] = '\0';
  utsname system{};
  int major = 0, minor = 0, patch = 0;
  // A release such as "6.8" fills two numbers, which is enough, and patch stays 0.
  if (::uname(&system) != 0 || std::sscanf(system.release, "%d.%d.%d", &major, &minor, &patch) < 2) return false;
  const int bits = static_cast<int>(sizeof(void*) * 8);
  const int length = std::snprintf(buffer, bufferSize, "%s %dbit V%d.%d.%d ", OsReleaseName(ReadOsRelease()).c_str(),
                                   bits, major, minor, patch);
  // snprintf returns the length it needed, so a length equal to bufferSize means the terminator
  // did not fit.
  if (length < 0 || static_cast<std::size_t>(length) >= bufferSize) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}
