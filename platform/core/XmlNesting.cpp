#include "XmlNesting.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

// Each function below follows the TinyXML 2.6 routine it is named after step for step, with
// positions for pointers: kStop stands for the null pointer the parser returns when it stops.
// Only where the parser goes matters here, never what it builds.
namespace xml_nesting {
namespace {

constexpr std::size_t kStop = std::string_view::npos;

enum class Encoding { kUnknown, kUtf8, kLegacy };
enum class NodeKind { kNone, kDeclaration, kComment, kCData, kUnknown, kElement };

// How many bytes the parser takes for a character whose first byte is b, in UTF-8 mode.
constexpr std::array<unsigned char, 256> kUtf8Bytes = [] {
  std::array<unsigned char, 256> bytes{};
  for (int b = 0; b < 256; ++b) bytes[b] = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
  return bytes;
}();

bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Bytes from 127 up count as letters: the parser takes any non-ASCII character for one.
bool IsAlpha(unsigned char c) { return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlphaNum(unsigned char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }
bool IsHexDigit(unsigned char c) { return (c >= '0' && c <= '9') || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

// The parser takes any name that begins with "UTF-8" or "UTF8", in any case, for UTF-8.
Encoding EncodingNamed(const std::string& name) {
  const auto begins = [&name](std::string_view prefix) {
    return name.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
             return Lower(static_cast<unsigned char>(a)) == Lower(static_cast<unsigned char>(b));
           });
  };
  return name.empty() || begins("utf-8") || begins("utf8") ? Encoding::kUtf8 : Encoding::kLegacy;
}

class Walker {
 public:
  Walker(std::string_view text, const Limits& limits) : m_text(text), m_limits(limits) {}

  Shape Document();

 private:
  // The parser reads a terminated copy: past the end there are only terminators.
  unsigned char At(std::size_t p) const { return p < m_text.size() ? static_cast<unsigned char>(m_text[p]) : 0; }
  bool Stopped() const { return !m_shape.Passes(m_limits); }

  bool StringEqual(std::size_t p, std::string_view tag, bool ignoreCase) const;
  std::size_t SkipWhiteSpace(std::size_t p) const;
  std::size_t ReadName(std::size_t p) const;
  std::size_t GetChar(std::size_t p, std::string* value);
  std::size_t GetEntity(std::size_t p, std::string* value) const;
  std::size_t ReadText(std::size_t p, std::string_view endTag, bool trimWhiteSpace, std::string* value);
  std::size_t Attribute(std::size_t p, std::string* value = nullptr);
  NodeKind Identify(std::size_t p) const;
  std::size_t Node(NodeKind kind, std::size_t p, int depth);
  std::size_t Declaration(std::size_t p);
  std::size_t Comment(std::size_t p) const;
  std::size_t CData(std::size_t p);
  std::size_t Unknown(std::size_t p) const;
  std::size_t Element(std::size_t p, int depth);
  std::size_t ReadValue(std::size_t p, int depth);
  std::size_t Text(std::size_t p);

  std::string_view m_text;
  Limits m_limits;
  Encoding m_encoding = Encoding::kUnknown;
  std::string m_declaredEncoding;
  Shape m_shape;
};

bool Walker::StringEqual(std::size_t p, std::string_view tag, bool ignoreCase) const {
  for (std::size_t i = 0; i < tag.size(); ++i) {
    const unsigned char c = At(p + i), t = static_cast<unsigned char>(tag[i]);
    if (c == 0 || (ignoreCase ? Lower(c) != Lower(t) : c != t)) return false;
  }
  return true;
}

std::size_t Walker::SkipWhiteSpace(std::size_t p) const {
  if (p == kStop || At(p) == 0) return kStop;
  while (At(p) != 0) {
    // In UTF-8 the byte-order mark and the two non-characters U+FFFE and U+FFFF count as blanks.
    if (m_encoding == Encoding::kUtf8 && At(p) == 0xEF &&
        ((At(p + 1) == 0xBB && At(p + 2) == 0xBF) || (At(p + 1) == 0xBF && (At(p + 2) == 0xBE || At(p + 2) == 0xBF)))) {
      p += 3;
    } else if (IsWhite(At(p))) {
      ++p;
    } else {
      break;
    }
  }
  return p;
}

std::size_t Walker::ReadName(std::size_t p) const {
  if (!IsAlpha(At(p)) && At(p) != '_') return kStop;
  while (IsAlphaNum(At(p)) || At(p) == '_' || At(p) == '-' || At(p) == '.' || At(p) == ':') ++p;
  return p;
}

// A multi-byte character is taken whole as its lead byte announces it, whatever follows.
std::size_t Walker::GetChar(std::size_t p, std::string* value) {
  const std::size_t length = m_encoding == Encoding::kUtf8 ? kUtf8Bytes[At(p)] : 1;
  if (length == 1) {
    if (At(p) == '&') return GetEntity(p, value);
    if (value) *value += static_cast<char>(At(p));
    return p + 1;
  }
  for (std::size_t i = 0; i < length && At(p + i) != 0; ++i)
    if (value) *value += static_cast<char>(At(p + i));
  for (std::size_t i = 1; i < length; ++i)
    if (At(p + i) == 0 && p + i < m_text.size() && At(p + length) != 0) m_shape.stepsOverNul = true;
  return p + length;
}

// A character reference runs to the next ';' and is read backwards from there down to the first
// 'x' (or '#'): whatever lies before that, markup included, is passed over unseen.
std::size_t Walker::GetEntity(std::size_t p, std::string* value) const {
  if (At(p + 1) == '#' && At(p + 2) != 0) {
    const bool hex = At(p + 2) == 'x';
    if (hex && At(p + 3) == 0) return kStop;
    std::size_t semicolon = p + (hex ? 3 : 2);
    while (At(semicolon) != 0 && At(semicolon) != ';') ++semicolon;
    if (At(semicolon) == 0) return kStop;
    unsigned long ucs = 0;
    unsigned mult = 1;
    for (std::size_t q = semicolon - 1; At(q) != (hex ? 'x' : '#'); --q) {
      const unsigned char c = At(q);
      if (hex ? !IsHexDigit(c) : !(c >= '0' && c <= '9')) return kStop;
      ucs += mult * static_cast<unsigned>(c <= '9' ? c - '0' : Lower(c) - 'a' + 10);
      mult *= hex ? 16 : 10;
    }
    if (value) {
      // Only whether an encoding name begins with "UTF-8" is ever asked of a value: a character
      // beyond ASCII stands in as one non-ASCII byte, as the parser's own conversion gives.
      if (m_encoding != Encoding::kUtf8) {
        *value += static_cast<char>(ucs);
      } else if (ucs < 0x80) {
        *value += static_cast<char>(ucs);
      } else if (ucs < 0x200000) {
        *value += '\x80';
      }
    }
    return semicolon + 1;
  }
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [entity, character] : kEntities) {
    if (StringEqual(p, entity, false)) {
      if (value) *value += character;
      return p + entity.size();
    }
  }
  if (value) *value += '&';
  return p + 1;
}

// Where the parser stands after a text that ends with endTag. Condensed or not, the white space
// it passes over is the same.
std::size_t Walker::ReadText(std::size_t p, std::string_view endTag, bool trimWhiteSpace, std::string* value) {
  if (trimWhiteSpace) p = SkipWhiteSpace(p);
  while (p != kStop && At(p) != 0 && !StringEqual(p, endTag, false)) {
    p = trimWhiteSpace && IsWhite(At(p)) ? p + 1 : GetChar(p, value);
  }
  if (p != kStop && At(p) != 0) p += endTag.size();
  return p != kStop && At(p) != 0 ? p : kStop;
}

std::size_t Walker::Attribute(std::size_t p, std::string* value) {
  p = SkipWhiteSpace(p);
  if (p == kStop) return kStop;
  p = ReadName(p);
  if (p == kStop || At(p) == 0) return kStop;
  p = SkipWhiteSpace(p);
  if (p == kStop || At(p) != '=') return kStop;
  p = SkipWhiteSpace(p + 1);
  if (p == kStop) return kStop;
  if (value) value->clear();
  if (At(p) == '\'' || At(p) == '"') return ReadText(p + 1, At(p) == '"' ? "\"" : "'", false, value);
  for (; At(p) != 0 && !IsWhite(At(p)) && At(p) != '/' && At(p) != '>'; ++p) {
    if (At(p) == '"' || At(p) == '\'') return kStop;  // a closing quote without an opening one
    if (value) *value += static_cast<char>(At(p));
  }
  return p;
}

NodeKind Walker::Identify(std::size_t p) const {
  p = SkipWhiteSpace(p);
  if (p == kStop || At(p) != '<') return NodeKind::kNone;
  if (StringEqual(p, "<?xml", true)) return NodeKind::kDeclaration;
  if (StringEqual(p, "<!--", false)) return NodeKind::kComment;
  if (StringEqual(p, "<![CDATA[", false)) return NodeKind::kCData;
  if (StringEqual(p, "<!", false)) return NodeKind::kUnknown;
  if (IsAlpha(At(p + 1)) || At(p + 1) == '_') return NodeKind::kElement;
  return NodeKind::kUnknown;
}

std::size_t Walker::Node(NodeKind kind, std::size_t p, int depth) {
  switch (kind) {
    case NodeKind::kDeclaration: return Declaration(p);
    case NodeKind::kComment: return Comment(p);
    case NodeKind::kCData: return CData(p);
    case NodeKind::kUnknown: return Unknown(p);
    case NodeKind::kElement: return Element(p, depth);
    case NodeKind::kNone: break;
  }
  return kStop;
}

std::size_t Walker::Declaration(std::size_t p) {
  p = SkipWhiteSpace(p);
  if (p == kStop || !StringEqual(p, "<?xml", true)) return kStop;
  m_declaredEncoding.clear();
  for (p += 5; p != kStop && At(p) != 0;) {
    if (At(p) == '>') return p + 1;
    p = SkipWhiteSpace(p);
    if (p == kStop) break;
    if (StringEqual(p, "version", true) || StringEqual(p, "standalone", true)) {
      p = Attribute(p);
    } else if (StringEqual(p, "encoding", true)) {
      std::string value;
      p = Attribute(p, &value);
      m_declaredEncoding = value.substr(0, value.find('\0'));
    } else {
      while (At(p) != 0 && At(p) != '>' && !IsWhite(At(p))) ++p;
    }
  }
  return kStop;
}

// No entity and no quote counts inside a comment, CDATA or other markup: each runs to its end.
std::size_t Walker::Comment(std::size_t p) const {
  p = SkipWhiteSpace(p);
  if (p == kStop || !StringEqual(p, "<!--", false)) return kStop;
  for (p += 4; At(p) != 0 && !StringEqual(p, "-->", false);) ++p;
  return At(p) != 0 ? p + 3 : p;
}

std::size_t Walker::CData(std::size_t p) {
  for (p += 9; At(p) != 0 && !StringEqual(p, "]]>", false);) ++p;
  return ReadText(p, "]]>", false, nullptr);
}

// A declaration of another kind, a DTD or a tag that is no element ends at the first '>', quotes
// or not.
std::size_t Walker::Unknown(std::size_t p) const {
  p = SkipWhiteSpace(p);
  if (p == kStop || At(p) != '<') return kStop;
  for (++p; At(p) != 0 && At(p) != '>';) ++p;
  return At(p) == '>' ? p + 1 : p;
}

std::size_t Walker::Element(std::size_t p, int depth) {
  m_shape.depth = std::max(m_shape.depth, depth);
  if (Stopped()) return kStop;
  p = SkipWhiteSpace(p);
  if (p == kStop || At(p) != '<') return kStop;
  const std::size_t nameStart = SkipWhiteSpace(p + 1);
  p = ReadName(nameStart);
  if (p == kStop || At(p) == 0) return kStop;
  const std::string endTag = "</" + std::string(m_text.substr(nameStart, p - nameStart));
  for (int attributes = 0; p != kStop && At(p) != 0;) {
    p = SkipWhiteSpace(p);
    if (p == kStop || At(p) == 0) return kStop;
    if (At(p) == '/') return At(p + 1) == '>' ? p + 2 : kStop;
    if (At(p) == '>') {
      p = ReadValue(p + 1, depth);
      if (p == kStop || At(p) == 0 || !StringEqual(p, endTag, false)) return kStop;
      p = SkipWhiteSpace(p + endTag.size());
      return p != kStop && At(p) == '>' ? p + 1 : kStop;
    }
    p = Attribute(p);
    if (p == kStop || At(p) == 0) return kStop;
    m_shape.attributes = std::max(m_shape.attributes, ++attributes);
    if (Stopped()) return kStop;
  }
  return p;
}

std::size_t Walker::ReadValue(std::size_t p, int depth) {
  p = SkipWhiteSpace(p);
  while (p != kStop && At(p) != 0) {
    if (At(p) != '<') {
      p = Text(p);
    } else if (StringEqual(p, "</", false)) {
      return p;
    } else {
      p = Node(Identify(p), p, depth + 1);
    }
    p = SkipWhiteSpace(p);
  }
  return kStop;
}

std::size_t Walker::Text(std::size_t p) {
  p = ReadText(p, "<", true, nullptr);
  return p != kStop ? p - 1 : kStop;
}

Shape Walker::Document() {
  if (At(0) == 0) return m_shape;
  if (At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) m_encoding = Encoding::kUtf8;
  std::size_t p = SkipWhiteSpace(0);
  while (p != kStop && At(p) != 0 && !Stopped()) {
    const NodeKind kind = Identify(p);
    if (kind == NodeKind::kNone) break;
    p = Node(kind, p, 1);
    // The first declaration of the document sets how the rest of it is read.
    if (m_encoding == Encoding::kUnknown && kind == NodeKind::kDeclaration) m_encoding = EncodingNamed(m_declaredEncoding);
    p = SkipWhiteSpace(p);
  }
  return m_shape;
}

}  // namespace

Shape MeasureAsParsed(std::string_view text, const Limits& limits) { return Walker(text, limits).Document(); }

}  // namespace xml_nesting
