// One entry of Brastel's save-path list.
#pragma once

#include "ButtonCfg.h"

inline constexpr int SAVEFILEITEM_MAX = 256;
inline constexpr int SCANNERNAME_BUFFER_SIZE = 64;

struct SaveFileItem {
  char16_t szSavePath[kCfgTextChars];  // an empty path ends a list
  char16_t szFolderName[kCfgTextChars];
};

static_assert(sizeof(SaveFileItem) == 1024);
