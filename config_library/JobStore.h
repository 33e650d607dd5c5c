// The cache of the job file loaded last (six destinations of 61 setting texts each, in the
// ANSI code page) and the two exports that exchange one destination with a ButtonCfg.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ButtonCfg.h"

class TiXmlDocument;

class JobStore {
 public:
  // SetHKCfg: stores record's destination into the cache and writes the whole job to path.
  int Store(const ButtonCfg& record, const char* path);
  // GetHKCfg: with reload, loads path into the cache first; then fills record's destination.
  int Fetch(ButtonCfg& record, const char* path, bool reload);

 private:
  using SettingTexts = std::vector<std::string>;

  int Load(const char* path);
  void Fill(ButtonCfg& record, const SettingTexts& texts) const;
  void Overwrite(SettingTexts& texts, const ButtonCfg& record) const;
  void BuildDocument(TiXmlDocument& doc) const;

  std::array<SettingTexts, kDestinationCount> destinations_;
  int scanTo_ = 0;
};
