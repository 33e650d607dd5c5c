/*
 * Fills the caller's UI_ITEM_SLOT_COUNT slots. It clears them and reads the UI item list, which
 * must hold exactly UI_ITEM_LIST_COUNT elements. Each item's show and enable flags and caption
 * then go into the slot that SlotOfItem gives for its position.
 */
#include "UIItemTable.h"

#include <algorithm>
#include <vector>

#include "CfgXmlItem.h"
#include "LanguageFiles.h"
#include "ResultCodes.h"

// Four ranges: positions 0–122 keep their number, 123–208 move up one so slot 123 is skipped,
// 209–212 move up 53 to slots 262–265, and 213 on move down three, so 213 fills slot 210.
int SlotOfItem(int item) {
  if (item <= 122) return item;
  if (item <= 208) return item + 1;
  if (item <= 212) return item + 53;
  return item - 3;
}

int FillUIItemTable(int languageId, const char* languageFolder, UIItemCfg* slots, const char* itemListPath) {
  if (!slots) return result::kCfgBadArgument;
  const std::string iniPath = GetLanguageIniPath(languageId, languageFolder);
  if (iniPath.empty()) return result::kCfgNoLanguageFile;
  const CProfileFile iniFile(iniPath);
  // The captions the slots held stay the caller's.
  std::fill_n(slots, UI_ITEM_SLOT_COUNT, UIItemCfg{});
  std::vector<CfgXmlItem> items;
  if (int loaded = LoadUIItemXml(itemListPath, items); loaded != result::kOk) return loaded;
  // A list of any other length is refused after the slots were cleared, since the mapping fits
  // only one layout.
  if (items.size() != UI_ITEM_LIST_COUNT) return result::kCfgWrongCount;
  for (int i = 0; i < UI_ITEM_LIST_COUNT; ++i) {
    UIItemCfg& slot = slots[SlotOfItem(i)];
    slot.nShow = items[i].show;
    slot.nEnable = items[i].enable;
    // Each caption is a new[] buffer owned by the caller.
    GetIniText(iniFile, items[i].key, &slot.szText);
  }
  return result::kOk;
}
