#include "mail/HeaderText.h"

#include <algorithm>
#include <cstdint>

namespace fenrowe::header_text {

namespace {
// UTF-8 continuation bytes: a chunk must not end before one.
bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Only the encoded words of a header need base64 of their own; libcurl encodes the attachments.
std::string Base64(const std::string& data) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t left = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t group = static_cast<unsigned char>(data[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}
}  // namespace

bool IsSafe(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::string EncodedWords(const std::string& text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) return text;
  // 45 bytes give 60 base64 characters: with "=?UTF-8?B?" and "?=" a word stays under 75.
  constexpr std::size_t kChunkBytes = 45;
  std::string words;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(start + kChunkBytes, text.size());
    while (end < text.size() && end > start + 1 && ContinuesCharacter(text[end])) --end;
    if (!words.empty()) words += ' ';
    words += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
    start = end;
  }
  return words;
}

}  // namespace fenrowe::header_text
