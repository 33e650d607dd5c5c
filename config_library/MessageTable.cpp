/*
 * Fills the caller's ERRORINFO_COUNT entries. It resolves the language file, clears every entry,
 * and then gives the first entries, in message-list order, their code, shown flag and message text
 * from section ROOT.
 */
#include "MessageTable.h"

#include <algorithm>
#include <vector>

#include "CfgXmlItem.h"
#include "LanguageFiles.h"
#include "ResultCodes.h"

int FillMessageTable(int languageId, const char* languageFolder, ErrorInfo* entries, const char* messageListPath) {
  if (!entries) return result::kCfgBadArgument;
  const std::string iniPath = GetLanguageIniPath(languageId, languageFolder);
  // Checked before anything is cleared, so without a language file the array is left as it was.
  if (iniPath.empty()) return result::kCfgNoLanguageFile;
  const CProfileFile iniFile(iniPath);
  // The messages the entries held stay the caller's.
  std::fill_n(entries, ERRORINFO_COUNT, ErrorInfo{});
  std::vector<CfgXmlItem> items;
  // A message list that fails to load leaves the entries cleared. The ERRORINFO_COUNT cap keeps i
  // inside the array.
  if (int loaded = LoadErrorInfoXml(messageListPath, ERRORINFO_COUNT, items); loaded != result::kOk) return loaded;
  for (std::size_t i = 0; i < items.size(); ++i) {
    entries[i].nErrorCode = items[i].code;
    entries[i].bShow = items[i].show;
    // Each message is a new[] buffer that the caller now owns.
    GetIniText(iniFile, items[i].key, &entries[i].szMessage);
  }
  return result::kOk;
}
