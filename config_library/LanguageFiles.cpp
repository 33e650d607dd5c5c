#include "LanguageFiles.h"

#include <algorithm>
#include <utility>

#include "FileSystem.h"
#include "ProfileString.h"
#include "TextConvert.h"

namespace {

constexpr const char* kFallbackFile = "en-us.ini";
constexpr std::size_t kValueBufferSize = 511;

const char* LanguageFileName(int languageId) {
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

}  // namespace

std::string GetLanguageIniPath(int languageId, const char* folder) {
  if (!folder || !*folder) return {};
  std::string dir = folder;
  std::replace(dir.begin(), dir.end(), '\\', '/');
  if (dir.back() != '/') dir += '/';
  std::string path = dir + LanguageFileName(languageId);
  if (fs_util::FileExists(path)) return path;
  path = dir + kFallbackFile;
  return fs_util::FileExists(path) ? path : std::string();
}

bool GetIniText(const std::string& iniPath, const std::string& key, char16_t** text) {
  std::string value;
  // An item without a key gets an empty caption rather than whatever the lookup would list.
  if (!key.empty()) {
    char buffer[kValueBufferSize];
    value.assign(buffer, GetPrivateProfileString("ROOT", key, "", buffer, sizeof buffer, iniPath));
  }
  StringReplaceAll(value, "\\r", "\r");
  StringReplaceAll(value, "\\n", "\n");
  *text = Utf8ToWideNew(value.c_str());
  return true;
}
