/*
 * Moves text between QString and the fixed char16_t fields. Reading stops at a terminator or at
 * the field's end. Writing cuts the text, fills the rest of the field with zeros and never splits
 * a surrogate pair.
 */
#include "SettingsText.h"

#include <algorithm>

QString FieldText(const char16_t (&field)[kCfgTextChars]) {
  return QString::fromStdU16String(BufferText(field, kCfgTextChars));
}

void SetFieldText(char16_t (&field)[kCfgTextChars], const QString& text) {
  qsizetype length = std::min<qsizetype>(text.size(), kCfgTextChars - 1);
  // A cut that would end on a high surrogate drops that unit too, so half a pair is never stored.
  if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, field);
  std::fill(field + length, field + kCfgTextChars, u'\0');
}

std::u16string BufferText(const char16_t* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return {};
  const char16_t* end = std::find(buffer, buffer + size, u'\0');
  // If the buffer has no terminator, its last unit is left out, so at most size - 1 units come
  // back.
  return std::u16string(buffer, std::min<std::size_t>(end - buffer, size - 1));
}
