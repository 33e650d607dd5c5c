/*
 * Maps POSIX locale names to Windows language ids by their language part alone, splitting Chinese
 * by script. The locale is taken from the environment in POSIX precedence.
 */
#include "DesktopLanguage.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

namespace desktop_language {
namespace {

constexpr int kChineseSimplified = 2052;
constexpr int kChineseTraditional = 1028;

// Only the language prefix is matched here. "zh" stands for both Chinese ids and is resolved by
// script later.
constexpr std::array<std::pair<std::string_view, int>, 9> kLanguages{{
    {"en", 1033},
    {"de", 1031},
    {"fr", 1036},
    {"ja", 1041},
    {"ko", 1042},
    {"nl", 1043},
    {"pl", 1045},
    {"ru", 1049},
    {"zh", kChineseSimplified},
}};

bool IsTraditionalChinese(std::string_view rest) {
  for (std::string_view marker : {"_TW", "_HK", "_MO", "Hant", "hant"}) {
    if (rest.find(marker) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

int LanguageIdForLocale(std::string_view locale) {
  // The language ends at the first region, encoding, modifier or hyphen separator, so
  // "de_AT.UTF-8@euro" gives "de". "C" has no separator, stays whole and matches nothing.
  const std::size_t end = locale.find_first_of("_.@-");
  const std::string_view language = locale.substr(0, end);
  for (const auto& [code, id] : kLanguages) {
    if (language == code) {
      const bool traditional =
          id == kChineseSimplified && end != std::string_view::npos && IsTraditionalChinese(locale.substr(end));
      return traditional ? kChineseTraditional : id;
    }
  }
  return 0;
}

int SystemLanguageId() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty variable is passed over. The first non-empty one decides even when it names no
    // known language, so LC_ALL=C gives 0 without LANG being read.
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      return LanguageIdForLocale(value);
    }
  }
  return 0;
}

}  // namespace desktop_language
