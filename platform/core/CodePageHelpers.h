// Code-page helpers of the program beside the text conversion family (TextConvert.h). new[]
// buffers are freed by the caller with delete[].
#pragma once

#include <cstddef>
#include <string>

// ANSI -> UTF-16: a zero-filled new[] buffer holding the first length bytes converted (length 0:
// the whole text), always terminated; null for a null text.
char16_t* AnsiToWideNew(const char* text, std::size_t length = 0);
// UTF-16 -> OEM code page into out; returns a copy of out.
std::string WideToOemString(const char16_t* text, std::string& out);
// UTF-16 -> ANSI: a terminated new[] buffer, null when the conversion yields nothing.
char* WideToAnsiNew(const char16_t* text);
// ANSI <-> UTF-16 of a string up to its first terminator.
std::u16string AnsiStringToWString(const std::string& text);
std::string WStringToAnsiString(const std::u16string& text);
// Frees *target and sets it to null; for a source stores a terminated new[] copy of its first
// length bytes (the whole text when length is below 1).
void AssignNewCopyA(char** target, const char* source, int length);
