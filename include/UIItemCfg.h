// The UI text table and the status message table that Brastel fills and the program owns.
#pragma once

#include <cstdint>

inline constexpr int UI_ITEM_SLOT_COUNT = 266;
inline constexpr int UI_ITEM_LIST_COUNT = 265;
inline constexpr int ERRORINFO_COUNT = 128;

struct UIItemCfg {
  int32_t nShow;
  int32_t nEnable;
  char16_t* szText;  // new[]-allocated by Brastel, owned and delete[]d by the table's holder
};

struct ErrorInfo {
  int32_t nErrorCode;
  int32_t bShow;
  char16_t* szMessage;  // new[]-allocated by Brastel, owned and delete[]d by the table's holder
};
