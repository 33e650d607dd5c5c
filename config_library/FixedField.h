// The text of a record's fixed field: up to its terminator, never beyond the field, at most
// kCfgTextChars - 1 characters even when the caller left it unterminated.
#pragma once

#include <algorithm>
#include <string>

#include "ButtonCfg.h"

inline std::u16string FieldText(const char16_t (&field)[kCfgTextChars]) {
  std::u16string text(field, kCfgTextChars);
  text.resize(std::min(text.find(u'\0'), std::size_t{kCfgTextChars - 1}));
  return text;
}
