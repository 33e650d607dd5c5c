// Text conversion helpers between the ANSI code page, UTF-8 and UTF-16. One source, compiled
// into both the program and Brastel. new[] buffers are freed by the caller with delete[].
// Fixed fields are arrays of kCfgTextChars (256) UTF-16 units: at most 255 characters and a
// terminator; a longer text is cut at 255 units without splitting a surrogate pair.
#pragma once

#include <cstddef>
#include <string>

std::u16string AnsiToWString(const std::string& text);
bool AnsiToWideBuf(char16_t* field, const std::string& text);
std::string WStringToAnsi(const std::u16string& text);
std::string WideToAnsi(const char16_t* text);  // null gives ""
std::u16string Utf8ToWString(const char* text);
std::string WideToUtf8(const char16_t* text);
std::string Utf8ToAnsi(const std::string& text);
char* Utf8ToAnsiNew(const char* text);
char* AnsiToUtf8New(const char* text);
std::string AnsiToUtf8(const std::string& text);
// Writes at most bufferSize bytes including the terminator; returns the bytes written
// including the terminator, 0 on failure or when the text does not fit.
std::size_t WideToUtf8Buf(const char16_t* text, char* buffer, std::size_t bufferSize);
char* WideToUtf8New(const char16_t* text);
char16_t* Utf8ToWideNew(const char* text);
void StringReplaceAll(std::string& text, const std::string& search, const std::string& replacement);

// Length of a terminated UTF-16 text.
std::size_t WideLength(const char16_t* text);
