// The cache of the preference file loaded last (the texts of the root's children, UTF-8 and
// decimal as the file holds them) and the two exports that exchange it as a PreferenceCfg.
#pragma once

#include <string>
#include <vector>

#include "PreferenceCfg.h"

class PreferenceStore {
 public:
  // SetPreferenceCfg: the seven values into the cache, then the file at path.
  int Store(const PreferenceCfg* record, const char* path);
  // GetPreferenceCfg: loads path into the cache and fills record; the name is a new[] buffer
  // the caller owns.
  int Fetch(PreferenceCfg* record, const char* path);

 private:
  std::vector<std::string> texts_;
};
