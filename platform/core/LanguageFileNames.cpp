/*
 * Looks up the language file for a Windows language id in a fixed table, falling back to the
 * English file.
 */
#include "LanguageFileNames.h"

#include <utility>

namespace language_files {

const char* FileName(int languageId) {
  // The table is searched in order. An id it does not list, 0 included, gives kFallbackFile.
  static constexpr std::pair<int, const char*> kFiles[] = {
      {1028, "zh-tw.ini"}, {1031, "de-de.ini"}, {1033, "en-us.ini"}, {1036, "fr-fr.ini"},
      {1041, "ja-jp.ini"}, {1042, "ko-ko.ini"}, {1043, "nl-nl.ini"}, {1045, "pl-pl.ini"},
      {1049, "ru-ru.ini"}, {2052, "zh-cn.ini"}, {2070, "pt-pt.ini"},
  };
  for (const auto& [id, file] : kFiles) {
    if (id == languageId) return file;
  }
  return kFallbackFile;
}

}  // namespace language_files
