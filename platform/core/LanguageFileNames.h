// Which language file holds the texts of a Windows language identifier: the configuration
// library reads it, the program tells the user when it cannot.
#pragma once

namespace language_files {

// The file used when the chosen one does not exist, and for every identifier not listed.
inline constexpr const char* kFallbackFile = "en-us.ini";

// The file name (no folder) for languageId: "de-de.ini" for 1031, ...
const char* FileName(int languageId);

}  // namespace language_files
