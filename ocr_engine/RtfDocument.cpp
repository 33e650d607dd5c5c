/*
 * Turns each page's recognised UTF-8 text into RTF. Begin opens the file and writes the header
 * with one font, AddPage writes a \page break before every page after the first and then PageBody,
 * and Finish closes the outer group and the file. PageBody walks the text one code point at a
 * time, turning each newline into \par and handing the rest to AppendCharacter for escaping. The
 * destructor closes a file that Finish never reached.
 */
#include "RtfDocument.h"

#include <cstdint>
#include <utility>

#include "PageRecognizer.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 sequence at text[at], advancing at; a malformed one gives U+FFFD and
// skips one byte.
char32_t NextCodePoint(const std::string& text, std::size_t& at) {
  // The lead byte is always consumed, so every call makes progress; ASCII comes back as it is.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t value = 0;
  // The lead's high bits give the count of continuation bytes: 110xxxxx gives 1, 1110xxxx gives 2,
  // 11110xxx gives 3; a stray continuation byte or 0xF8 and above is replaced.
  if ((lead & 0xE0) == 0xC0) {
    length = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3;
    value = lead & 0x07;
  } else {
    return kReplacement;
  }
  // A sequence cut off by the end of the text is replaced, and at stays just past the lead.
  if (at + length > text.size()) return kReplacement;
  for (int i = 0; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms, values past U+10FFFF and surrogates are refused; C0 80 decodes to 0, below
  // 0x80, so it becomes U+FFFD.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  // The continuation bytes are skipped only once the whole sequence is accepted; otherwise just
  // the lead is skipped.
  at += length;
  return value;
}

void AppendUnicodeUnit(std::string& out, std::uint16_t unit) {
  // RTF's \u takes a signed 16-bit number.
  out += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
}

void AppendCharacter(std::string& out, char32_t c) {
  // These three are RTF's own syntax characters, so they are escaped to stay literal text.
  if (c == '\\' || c == '{' || c == '}') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c == '\t') {
    out += "\\tab ";
  } else if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
  } else if (c < 0x20 || c == 0x7F) {
    return;
  } else if (c < 0x10000) {
    AppendUnicodeUnit(out, static_cast<std::uint16_t>(c));
  } else {
    const char32_t offset = c - 0x10000;
    AppendUnicodeUnit(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
    AppendUnicodeUnit(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
  }
}

}  // namespace

RtfDocument::RtfDocument(std::string path) : m_path(std::move(path)) {}

RtfDocument::~RtfDocument() {
  if (m_file) std::fclose(m_file);
}

std::string RtfDocument::PageBody(const std::string& text) {
  std::string body;
  std::size_t at = 0;
  while (at < text.size()) {
    // Each newline ends a paragraph, so an empty line becomes an empty paragraph.
    if (text[at] == '\n') {
      body += "\\par\n";
      ++at;
      continue;
    }
    AppendCharacter(body, NextCodePoint(text, at));
  }
  // A last line without a newline is still closed; empty text gives an empty body.
  if (!text.empty() && text.back() != '\n') body += "\\par\n";
  return body;
}

bool RtfDocument::Write(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
}

bool RtfDocument::Begin() {
  m_file = std::fopen(m_path.c_str(), "wb");
  return m_file && Write(
                       "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss "
                       "Arial;}}\n\\f0\\fs22\n");
}

bool RtfDocument::AddPage(PageRecognizer& recognizer, int pageNumber) {
  // The && chain puts a page break only between pages, and it stops at the first failed write.
  return (pageNumber == 1 || Write("\\page\n")) && Write(PageBody(recognizer.Text()));
}

bool RtfDocument::Finish() {
  const bool written = Write("}\n");
  // The exchange leaves m_file null so that the destructor does not close the file a second time.
  const bool closed = std::fclose(std::exchange(m_file, nullptr)) == 0;
  return written && closed;
}
