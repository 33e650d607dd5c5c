// The per-language .ini files that hold every caption and message, section "ROOT".
#pragma once

#include <string>

#include "ProfileFile.h"

// The language file for a Windows LANGID inside folder, falling back to "en-us.ini"; "" when
// folder is null or empty or neither is a regular file of at most kMaxProfileFileBytes (a
// FIFO or a folder is passed over like a missing file).
std::string GetLanguageIniPath(int languageId, const char* folder);

// Stores into *text a new[] UTF-16 buffer (the receiver's, freed with delete[]) holding the
// key's value in section "ROOT" of iniFile with its \r and \n escapes resolved, or an empty
// text when the key is missing. A value longer than 510 bytes is cut there. Always true.
bool GetIniText(const CProfileFile& iniFile, const std::string& key, char16_t** text);
