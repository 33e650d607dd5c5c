/*
 * Forwards each configuration call to the library export of the same name, typed by the matching
 * declaration. CFG_ERR_NO_PROC is the result passed for an export that cannot be found, so a
 * caller cannot tell a missing export from a library error of that value.
 */
#include "CCfgDllHelper.h"

#include "Brastel.h"
#include "ResultCodes.h"

int CCfgDllHelper::GetHKCfg(ButtonCfg* record, const char* path, bool bReload) {
  // The export takes the reload flag as an int, so it gets 1 or 0.
  return m_DllLoader.Call<decltype(&::GetHKCfg)>("GetHKCfg", CFG_ERR_NO_PROC, record, path, bReload ? 1 : 0);
}

int CCfgDllHelper::SetHKCfg(const ButtonCfg& record, const char* path) {
  return m_DllLoader.Call<decltype(&::SetHKCfg)>("SetHKCfg", CFG_ERR_NO_PROC, record, path);
}

int CCfgDllHelper::GetPreferenceCfg(PreferenceCfg* record, const char* path) {
  return m_DllLoader.Call<decltype(&::GetPreferenceCfg)>("GetPreferenceCfg", CFG_ERR_NO_PROC, record, path);
}

int CCfgDllHelper::SetPreferenceCfg(PreferenceCfg* record, const char* path) {
  return m_DllLoader.Call<decltype(&::SetPreferenceCfg)>("SetPreferenceCfg", CFG_ERR_NO_PROC, record, path);
}

// The library reads the item list at itemListPath from the folder and fills slots with captions it
// allocates; the caller then owns and frees them.
int CCfgDllHelper::GetScannerBrastel(int nLangId, const char* folder, UIItemCfg* slots, const char* itemListPath) {
  return m_DllLoader.Call<decltype(&::GetScannerBrastel)>("GetScannerBrastel", CFG_ERR_NO_PROC, nLangId, folder, slots,
                                                          itemListPath);
}

int CCfgDllHelper::GetScannerErrorCfg(int nLangId, const char* folder, ErrorInfo* entries,
                                      const char* messageListPath) {
  // Same pattern as the caption table, but it fills the status message entries from the message
  // list.
  return m_DllLoader.Call<decltype(&::GetScannerErrorCfg)>("GetScannerErrorCfg", CFG_ERR_NO_PROC, nLangId, folder,
                                                           entries, messageListPath);
}
