/*
 * Wraps the codepage conversions for callers that want a raw new[] buffer or a string cut at its
 * first terminator. Every new[] result ends in a zero and is freed by the caller with delete[].
 */
#include "CodePageHelpers.h"

#include "CodePage.h"
#include "TextConvert.h"

#include <algorithm>
#include <cstring>

char16_t* AnsiToWideNew(const char* text, std::size_t length) {
  if (text == nullptr) {
    return nullptr;
  }
  // strnlen stops at a terminator inside the first length bytes, so length 5 over "ab" converts
  // only two bytes.
  const std::size_t bytes = length == 0 ? std::strlen(text) : strnlen(text, length);
  const std::u16string wide = codepage::AnsiToUtf16(std::string(text, bytes));
  // The trailing () zero-fills the array, so the one extra element terminates the copy.
  auto* buffer = new char16_t[wide.size() + 1]();
  std::copy(wide.begin(), wide.end(), buffer);
  return buffer;
}

std::string WideToOemString(const char16_t* text, std::string& out) {
  out = text != nullptr ? codepage::Utf16ToOem(text) : std::string();
  return out;
}

char* WideToAnsiNew(const char16_t* text) {
  const std::string narrow = WideToAnsi(text);
  // An empty result gives null rather than a one-byte buffer.
  if (narrow.empty()) {
    return nullptr;
  }
  auto* buffer = new char[narrow.size() + 1];
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  return buffer;
}

// Rebuilding the string from c_str() drops everything from the first embedded NUL on.
std::u16string AnsiStringToWString(const std::string& text) { return AnsiToWString(std::string(text.c_str())); }

std::string WStringToAnsiString(const std::u16string& text) { return WideToAnsi(text.c_str()); }

void AssignNewCopyA(char** target, const char* source, int length) {
  if (target == nullptr) {
    return;
  }
  delete[] * target;
  *target = nullptr;
  if (source == nullptr) {
    return;
  }
  // A length below 1 copies up to the terminator. Otherwise at most length bytes are copied, fewer
  // when a terminator comes first.
  const std::size_t bytes = length < 1 ? std::strlen(source) : strnlen(source, static_cast<std::size_t>(length));
  *target = new char[bytes + 1];
  std::memcpy(*target, source, bytes);
  (*target)[bytes] = '\0';
}
