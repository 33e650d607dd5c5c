// Texts between the settings dialogs' controls and the job record's fixed fields.
#pragma once

#include <QString>
#include <string>

#include "ButtonCfg.h"

// The text of a fixed field: up to its terminator, never past the field.
QString FieldText(const char16_t (&field)[kCfgTextChars]);
// Stores text cut to 255 units (never inside a surrogate pair) with its terminator, as the
// configuration library cuts a text that is longer than a field.
void SetFieldText(char16_t (&field)[kCfgTextChars], const QString& text);
// The text of a buffer of `size` units that the hardware layer filled: up to its terminator,
// never past the buffer.
std::u16string BufferText(const char16_t* buffer, std::size_t size);
// Whether the text fits a fixed field whole.
inline bool FitsField(const QString& text) { return text.size() < kCfgTextChars; }
