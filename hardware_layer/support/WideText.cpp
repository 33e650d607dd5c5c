#include "support/WideText.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>

namespace fenrowe {

namespace wide_text {
namespace {
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One conversion through iconv; each character that cannot be converted (a lone surrogate, an
// invalid UTF-8 byte) is skipped as one unit of `unit` bytes, and `replacement` appended instead.
std::string Convert(const char* to, const char* from, const char* in, std::size_t left, std::size_t unit,
                    const std::string& replacement) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  char chunk[1024];
  char* source = const_cast<char*>(in);
  while (true) {
    char* target = chunk;
    std::size_t room = sizeof chunk;
    const bool done = iconv(cd, left ? &source : nullptr, &left, &target, &room) != static_cast<std::size_t>(-1);
    const int error = done ? 0 : errno;
    out.append(chunk, static_cast<std::size_t>(target - chunk));
    if (error == E2BIG) continue;
    if (done || left == 0) break;
    out += replacement;
    // A character cut off at the end (EINVAL) takes the rest of the text with it.
    const std::size_t skip = error == EINVAL ? left : std::min(unit, left);
    source += skip, left -= skip;
  }
  iconv_close(cd);
  return out;
}
}  // namespace

std::string ToUtf8(const std::u16string& text) {
  return Convert("UTF-8", kUtf16, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t),
                 sizeof(char16_t), "\xEF\xBF\xBD");
}

std::string ToUtf8(const char16_t* text) { return text ? ToUtf8(std::u16string(text)) : std::string(); }

std::u16string FromUtf8(const std::string& text) {
  const char16_t replacement = u'\uFFFD';
  const std::string bytes = Convert(kUtf16, "UTF-8", text.data(), text.size(), 1,
                                    std::string(reinterpret_cast<const char*>(&replacement), sizeof replacement));
  std::u16string out(bytes.size() / sizeof(char16_t), u'\0');
  std::copy_n(bytes.data(), out.size() * sizeof(char16_t), reinterpret_cast<char*>(out.data()));
  return out;
}

bool CopyToBuffer(const std::u16string& text, char16_t* buffer, std::size_t capacity) {
  if (!buffer || text.size() + 1 > capacity) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return true;
}
}  // namespace wide_text

}  // namespace fenrowe
