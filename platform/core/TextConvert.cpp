/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16 by calling the codepage functions,
 * with ANSI and UTF-8 passing through UTF-16 on the way to each other. Null pointers read as empty
 * text, and every converted result is cut at its first embedded terminator. The New variants hand
 * back zero-filled new[] copies that the caller frees with delete[].
 */
#include "TextConvert.h"

#include <algorithm>
#include <cstring>

#include "ButtonCfg.h"
#include "CodePage.h"

namespace {

char* NewNarrowCopy(const std::string& text) {
  // The () zero-fills the buffer, so the extra byte is already the terminator: "abc" gets 4 bytes,
  // the last one '\0'.
  char* buffer = new char[text.size() + 1]();
  std::memcpy(buffer, text.data(), text.size());
  return buffer;
}

// Converted texts never hold an embedded terminator: everything from the first one is dropped.
template <typename String>
String UpToTerminator(String text) {
  // find gives npos when there is no terminator, and min with size then keeps the whole text;
  // "ab\0c" becomes "ab".
  text.resize(std::min(text.find(typename String::value_type{}), text.size()));
  return text;
}

std::string FromTerminated(const char* text) { return text ? std::string(text) : std::string(); }

std::u16string FromTerminated(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

std::size_t WideLength(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

std::u16string AnsiToWString(const std::string& text) { return UpToTerminator(codepage::AnsiToUtf16(text)); }

bool AnsiToWideBuf(char16_t* field, const std::string& text) {
  std::u16string wide = AnsiToWString(text);
  // One unit of the field is kept free for the terminator.
  std::size_t length = std::min<std::size_t>(wide.size(), kCfgTextChars - 1);
  // Never leave half of a surrogate pair at the end of the field.
  if (length < wide.size() && length > 0 && wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF) --length;
  std::copy_n(wide.data(), length, field);
  field[length] = u'\0';
  // False when nothing was written: the text was empty, or it held only a high surrogate that was
  // cut.
  return length > 0;
}

std::string WStringToAnsi(const std::u16string& text) { return UpToTerminator(codepage::Utf16ToAnsi(text)); }

std::string WideToAnsi(const char16_t* text) { return WStringToAnsi(FromTerminated(text)); }

std::u16string Utf8ToWString(const char* text) { return UpToTerminator(codepage::Utf8ToUtf16(FromTerminated(text))); }

std::string WideToUtf8(const char16_t* text) { return UpToTerminator(codepage::Utf16ToUtf8(FromTerminated(text))); }

std::string Utf8ToAnsi(const std::string& text) { return WStringToAnsi(Utf8ToWString(text.c_str())); }

char* Utf8ToAnsiNew(const char* text) { return NewNarrowCopy(Utf8ToAnsi(FromTerminated(text))); }

std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWString(text).c_str()); }

char* AnsiToUtf8New(const char* text) { return NewNarrowCopy(AnsiToUtf8(FromTerminated(text))); }

std::size_t WideToUtf8Buf(const char16_t* text, char* buffer, std::size_t bufferSize) {
  if (!buffer || bufferSize == 0) return 0;
  std::string utf8 = WideToUtf8(text);
  // An empty result from non-empty input counts as a failed conversion. "é" needs 2 bytes plus the
  // terminator, so bufferSize must be at least 3.
  if (utf8.size() + 1 > bufferSize || (utf8.empty() && WideLength(text) > 0)) {
    buffer[0] = '\0';
    return 0;
  }
  std::memset(buffer, 0, utf8.size() + 1);
  std::memcpy(buffer, utf8.data(), utf8.size());
  return utf8.size() + 1;
}

char* WideToUtf8New(const char16_t* text) { return NewNarrowCopy(WideToUtf8(text)); }

char16_t* Utf8ToWideNew(const char* text) {
  std::u16string wide = Utf8ToWString(text);
  char16_t* buffer = new char16_t[wide.size() + 1]();
  std::copy(wide.begin(), wide.end(), buffer);
  return buffer;
}

void StringReplaceAll(std::string& text, const std::string& search, const std::string& replacement) {
  // An empty search would match at every position and never move on.
  if (search.empty()) return;
  // The search resumes past the inserted replacement, so the replacement itself is never searched
  // again: replacing "a" with "aa" turns "aa" into "aaaa".
  for (std::size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}
