// The machine's ANSI and OEM code pages, a process-wide setting, and conversions between them,
// UTF-8 and UTF-16 through iconv. A character that the target lacks becomes the target's
// default character ('?' for single-byte code pages).
#pragma once

#include <string>

namespace codepage {

// iconv names of the two code pages. Both default to the locale's character set (nl_langinfo
// (CODESET) of the environment's locale, read without changing the process's locale; the C
// locale's ASCII counts as UTF-8), UTF-8 on a normal desktop. The environment variables
// QUILLON_ANSI_CODEPAGE and QUILLON_OEM_CODEPAGE, when set, name them instead. Tests switch
// them to "WINDOWS-1252" / "CP437" to exercise lossy paths. Thread-safe.
std::string AnsiCodePage();
std::string OemCodePage();
void SetAnsiCodePage(const std::string& name);
void SetOemCodePage(const std::string& name);

// Conversions; a refused conversion yields an empty result.
std::u16string AnsiToUtf16(const std::string& text);
std::string Utf16ToAnsi(const std::u16string& text);
std::string Utf16ToOem(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace codepage
