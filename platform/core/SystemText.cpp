#include "SystemText.h"

#include "TextConvert.h"

#include <string.h>

#include <string_view>

std::size_t GetSystemErrorText(int code, std::u16string& text) {
  char buffer[256];
  // The GNU strerror_r returns its message, which need not be the buffer.
  const std::string_view message = ::strerror_r(code, buffer, sizeof buffer);
  if (message.empty() || message.starts_with("Unknown error")) {
    text.clear();
    return 0;
  }
  text = AnsiToWString(std::string(message));
  return text.size();
}
