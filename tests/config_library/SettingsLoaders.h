// A job file or a preference file loaded through the installed library, answering the load's
// result; the tables of cases that feed the library damaged files share them.
#pragma once

#include <string>

#include "BrastelLibrary.h"
#include "JobFixture.h"

inline int LoadJob(const std::string& path) {
  auto record = NewRecord();
  return BrastelLibrary::Get().GetHKCfg(record.get(), path.c_str(), 1);
}

inline int LoadPreference(const std::string& path) {
  PreferenceCfg record{};
  const int result = BrastelLibrary::Get().GetPreferenceCfg(&record, path.c_str());
  delete[] record.szSelectScannerName;
  return result;
}
