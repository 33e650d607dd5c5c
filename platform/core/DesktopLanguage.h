// The desktop's user-interface language as a Windows language id (LANGID), the form in which
// the program stores its on-screen language.
#pragma once

#include <string_view>

namespace desktop_language {

// The LANGID for a POSIX locale name ("de_AT.UTF-8@euro", "zh_TW", "C"). Each language the
// program offers maps to the one id it knows for it, whatever the region; Chinese goes by
// script: Taiwan, Hong Kong, Macao or "Hant" give Traditional (1028), the rest Simplified
// (2052). Any other language, and "C" / "POSIX" / "", give 0.
int LanguageIdForLocale(std::string_view locale);

// The LANGID of the locale that the desktop's messages use: LC_ALL, else LC_MESSAGES, else
// LANG from the environment (the POSIX order); 0 when none of them names a known language.
int SystemLanguageId();

}  // namespace desktop_language
