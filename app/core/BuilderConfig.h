// The builder values of the hardware layer (GetBuilderCfgValue): folder and library names that
// the maker of the hardware layer chooses. A value is only ever a relative path that stays
// inside the program folder; anything else is taken as not set.
#pragma once

#include <string>
#include <string_view>

class ZvScan_HLDHelper;

// The hardware layer that answers builder keys: set by start-up once it has loaded, null
// (every key not set) before and without it. Thread-safe.
void SetBuilderCfgSource(ZvScan_HLDHelper* pHLD);

// A copy of the value of key, "" when it is not set or there is no hardware layer.
std::string GetBuilderCfgText(const char* key);

// True for a non-empty relative path without a ".." part ("/" and "\" both count as
// separators, so no spelling of a parent folder passes).
bool IsSafeRelativePath(std::string_view path);

// The value of key when it is set and a safe relative path, else defaultValue.
std::string GetBuilderRelativePath(const char* key, const char* defaultValue);
