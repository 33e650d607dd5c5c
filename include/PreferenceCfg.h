// The program's preferences as Brastel exchanges them (24 bytes with 8-byte pointers).
#pragma once

#include <cstddef>
#include <cstdint>

struct PreferenceCfg {
  // A new[]-allocated text from GetPreferenceCfg; the caller frees it with delete[].
  char16_t* szSelectScannerName;
  uint8_t nShowTip;
  uint8_t nPowerSaving;
  uint8_t bEnableDirectScan;
  uint8_t nPromptBigImageMemory;
  int32_t nOSDLanguage;  // a Windows LANGID
  int32_t nApplyWith;    // button 0..3 that a scanner event starts
};

static_assert(sizeof(PreferenceCfg) == 24);
static_assert(offsetof(PreferenceCfg, nOSDLanguage) == 12);
