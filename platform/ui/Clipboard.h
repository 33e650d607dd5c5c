// The desktop's clipboard with texts in the program's ANSI code page.
//
// Threads: UI thread only.
#pragma once

#include <string>

// Replaces the clipboard's content with the text as plain text; false without a clipboard (no
// application object).
bool SetClipboardTextA(const char* text);
// Empties text, then gives it the clipboard's plain text when there is any; false without a
// clipboard.
bool GetClipboardTextA(std::string& text);
