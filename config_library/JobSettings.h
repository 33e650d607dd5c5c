// The 61 settings of one destination, in the order of the job file's setting elements, each
// with its element name and the ButtonCfg field it travels in.
#pragma once

#include <array>
#include <cstdint>

#include "ButtonCfg.h"

struct JobSetting {
  const char* name;
  char16_t (ButtonCfg::*text)[kCfgTextChars];  // set for a text setting
  int32_t ButtonCfg::*number;                  // set for an integer setting
};

extern const std::array<JobSetting, kButtonCfgSettingCount> kJobSettings;

// The destination elements, in destination-code order.
extern const std::array<const char*, kDestinationCount> kDestinationNames;
