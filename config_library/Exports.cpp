// The library's exports. Every call takes the one lock, so calls from the program's UI,
// worker and callback threads never overlap on the shared stores; no exception leaves.
#include <mutex>

#include "Brastel.h"
#include "JobStore.h"
#include "MessageTable.h"
#include "PreferenceStore.h"
#include "ResultCodes.h"
#include "SavePathStore.h"
#include "ScannerNameStore.h"
#include "UIItemTable.h"

namespace {

// Every export holds this lock for its whole call, file reading and writing included, so a slow
// disk delays every other export.
std::mutex g_lock;
JobStore g_ButtonCfgCache;
PreferenceStore g_PreferenceCache;
SavePathStore g_SavePathStore;
ScannerNameStore g_ScannerNameStore;

// Runs call under g_lock and turns any exception into that export's failure code, so nothing
// thrown crosses the C boundary. The lock_guard releases the lock on both paths.
template <typename Call>
int Serialised(int failure, Call call) noexcept {
  std::lock_guard guard(g_lock);
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

int SetHKCfg(ButtonCfg record, const char* path) {
  return Serialised(result::kCfgNotWritten, [&] { return g_ButtonCfgCache.Store(record, path); });
}

int GetHKCfg(ButtonCfg* record, const char* path, int reload) {
  // A null record is refused before the lock is taken. Any nonzero reload counts as true.
  if (!record) return result::kCfgBadArgument;
  return Serialised(result::kCfgNotParsed, [&] { return g_ButtonCfgCache.Fetch(*record, path, reload != 0); });
}

int SetPreferenceCfg(PreferenceCfg* record, const char* path) {
  return Serialised(result::kCfgNotWritten, [&] { return g_PreferenceCache.Store(record, path); });
}

int GetPreferenceCfg(PreferenceCfg* record, const char* path) {
  return Serialised(result::kCfgNotParsed, [&] { return g_PreferenceCache.Fetch(record, path); });
}

// This and GetScannerErrorCfg use no store object, but they still run under the lock like every
// other export.
int GetScannerBrastel(int languageId, const char* languageFolder, UIItemCfg* slots, const char* itemListPath) {
  return Serialised(result::kCfgNotParsed,
                    [&] { return FillUIItemTable(languageId, languageFolder, slots, itemListPath); });
}

int GetScannerErrorCfg(int languageId, const char* languageFolder, ErrorInfo* entries, const char* messageListPath) {
  return Serialised(result::kCfgNotParsed,
                    [&] { return FillMessageTable(languageId, languageFolder, entries, messageListPath); });
}

int SetFileCfg(SaveFileItem* items, const char* path) {
  return Serialised(result::kCfgSavePathsNotWritten, [&] { return g_SavePathStore.Store(items, path); });
}

int GetfileCfg(SaveFileItem* items, const char* path) {
  // The failure code here is kOk, so GetfileCfg returns 0 even when an exception is thrown, in
  // line with Fetch always returning 0.
  return Serialised(result::kOk, [&] { return g_SavePathStore.Fetch(items, path); });
}

int GetScannerNameCount(const char* path) {
  // The single int carries either the name count (zero or more) or a negative load code.
  return Serialised(result::kCfgNotParsed, [&] { return g_ScannerNameStore.Load(path); });
}

int GetScannerName(char** name, int index) {
  return Serialised(result::kCfgIndexOutOfRange, [&] { return g_ScannerNameStore.Name(name, index); });
}

int DeleteScannerName(char** name) {
  // Delete is static and touches no store, yet it still waits for the lock.
  return Serialised(result::kOk, [&] { return ScannerNameStore::Delete(name); });
}

}  // extern "C"
