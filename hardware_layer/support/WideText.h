// UTF-16 texts of the interface and the UTF-8 texts used inside the library, converted by iconv.
#pragma once

#include <cstddef>
#include <string>

namespace fenrowe {

namespace wide_text {
// A lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);
std::string ToUtf8(const char16_t* text);  // null gives ""
// Each invalid UTF-8 byte becomes U+FFFD, and so does a character cut off at the end.
std::u16string FromUtf8(const std::string& text);
// Copies text with its terminator into a buffer of `capacity` units; false when it does not
// fit, and then the buffer is left untouched.
bool CopyToBuffer(const std::u16string& text, char16_t* buffer, std::size_t capacity);
}  // namespace wide_text

}  // namespace fenrowe
