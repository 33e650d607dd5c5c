// What the user is told at the start when the language file of the chosen language cannot be
// read: the texts then come from the English file, or some or all of them are missing. The
// jobs are not touched by it (their stored captions are matched in every shipped language).
#pragma once

#include <string>

// The notice for the language file of languageId in folder (which ends with "/"); "" when the
// file was read whole, or is missing and the English file stands in as it always does. The
// text is English: it is about the texts that could not be read.
std::u16string LanguageFileNotice(int languageId, const std::string& folder);
