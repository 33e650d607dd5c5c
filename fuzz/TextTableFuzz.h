// Fills the UI text table and the message table and frees every text they received.
#pragma once

#include <algorithm>
#include <utility>

#include "Brastel.h"

inline void FillAndFreeTextTables(const char* folder, const char* itemList, const char* messageList) {
  static UIItemCfg slots[UI_ITEM_SLOT_COUNT];
  static ErrorInfo messages[ERRORINFO_COUNT];
  GetScannerBrastel(1033, folder, slots, itemList);
  for (UIItemCfg& slot : slots) delete[] std::exchange(slot.szText, nullptr);
  GetScannerErrorCfg(1033, folder, messages, messageList);
  for (ErrorInfo& entry : messages) delete[] std::exchange(entry.szMessage, nullptr);
}
