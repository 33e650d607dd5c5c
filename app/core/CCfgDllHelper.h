// The binding of the configuration library Brastel: its six exports that the program uses.
// A wrapper whose export is missing returns CFG_ERR_NO_PROC (-99). Brastel serialises its own
// calls, so the wrappers may be called from any thread.
#pragma once

#include "ButtonCfg.h"
#include "platform/core/CDllLoader.h"
#include "PreferenceCfg.h"
#include "UIItemCfg.h"

class CCfgDllHelper {
 public:
  CCfgDllHelper() = default;
  CCfgDllHelper(const CCfgDllHelper&) = delete;
  CCfgDllHelper& operator=(const CCfgDllHelper&) = delete;

  CDllLoader& GetDllLoader() { return m_DllLoader; }

  int GetHKCfg(ButtonCfg* record, const char* path, bool bReload);
  // The library receives a copy of the whole record.
  int SetHKCfg(const ButtonCfg& record, const char* path);
  int GetPreferenceCfg(PreferenceCfg* record, const char* path);
  int SetPreferenceCfg(PreferenceCfg* record, const char* path);
  int GetScannerBrastel(int nLangId, const char* folder, UIItemCfg* slots, const char* itemListPath);
  int GetScannerErrorCfg(int nLangId, const char* folder, ErrorInfo* entries, const char* messageListPath);

 private:
  CDllLoader m_DllLoader;
};
