// The save-path list (folder path and display name pairs in the ANSI code page) and its file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SaveFileItem.h"

class SavePathStore {
 public:
  // SetFileCfg: the entries up to the first empty path (at most 256) replace the list, which
  // is then written to path: 0, or -18 when it was not written.
  int Store(const SaveFileItem* items, const char* path);
  // GetfileCfg: when path loads, writes one entry per element from items[0] on; always 0.
  int Fetch(SaveFileItem* items, const char* path);

 private:
  int Load(const char* path);
  int Save(const char* path) const;

  std::vector<std::pair<std::string, std::string>> entries_;  // (path, folder name)
};
