#include "LanguageFiles.h"

#include <algorithm>

#include <sys/stat.h>

#include "LanguageFileNames.h"
#include "TextConvert.h"

namespace {

constexpr std::size_t kValueBufferSize = 511;

// A folder, a FIFO or a file too large to read is passed over like a missing one.
bool IsUsableLanguageFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
         static_cast<std::size_t>(st.st_size) <= kMaxProfileFileBytes;
}

}  // namespace

std::string GetLanguageIniPath(int languageId, const char* folder) {
  if (!folder || !*folder) return {};
  // The folder is the caller's path as it stands: a backslash in it is part of a name here.
  std::string dir = folder;
  if (dir.back() != '/') dir += '/';
  std::string path = dir + language_files::FileName(languageId);
  if (IsUsableLanguageFile(path)) return path;
  path = dir + language_files::kFallbackFile;
  return IsUsableLanguageFile(path) ? path : std::string();
}

bool GetIniText(const CProfileFile& iniFile, const std::string& key, char16_t** text) {
  std::string value;
  // An item without a key gets an empty caption rather than whatever the lookup would list.
  if (!key.empty()) {
    value = iniFile.Find("ROOT", key).value_or("");
    if (value.size() > kValueBufferSize - 1) value.resize(kValueBufferSize - 1);
  }
  StringReplaceAll(value, "\\r", "\r");
  StringReplaceAll(value, "\\n", "\n");
  *text = Utf8ToWideNew(value.c_str());
  return true;
}
