/*
 * Creates the global converter helper lazily and loads its library, under one mutex that deletion
 * also takes.
 */
#include "ZvConvertLoader.h"

#include <mutex>

#include "platform/core/ProgramLog.h"

CConvertHelper* g_pConvertHelper = nullptr;

namespace {

std::mutex g_convertMutex;

}  // namespace

bool EnsureLoadZvConvert(const std::string& path) {
  std::lock_guard lock(g_convertMutex);
  if (g_pConvertHelper == nullptr) g_pConvertHelper = new CConvertHelper;
  CDllLoader& loader = g_pConvertHelper->GetDllLoader();
  // A loaded converter returns at once, so repeated PDFs do not load it again.
  if (loader.IsLoaded()) return true;
  // A failed load leaves the helper in place, so the next call tries the load again.
  if (!loader.LoadOnce(path))
    LogLine(LOG_ERROR, "Load ReRuvevur2.so failed. %s (%s)", path.c_str(), loader.GetLastErrorText().c_str());
  return loader.IsLoaded();
}

void DeleteConvertHelper() {
  std::lock_guard lock(g_convertMutex);
  delete g_pConvertHelper;
  g_pConvertHelper = nullptr;
}
