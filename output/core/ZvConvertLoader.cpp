#include "ZvConvertLoader.h"

#include <mutex>

#include "AppFolders.h"
#include "AppLog.h"

CConvertHelper* g_pConvertHelper = nullptr;

namespace {

std::mutex g_convertMutex;

}  // namespace

bool EnsureLoadZvConvert() {
  std::lock_guard lock(g_convertMutex);
  if (g_pConvertHelper == nullptr) g_pConvertHelper = new CConvertHelper;
  CDllLoader& loader = g_pConvertHelper->GetDllLoader();
  if (loader.IsLoaded()) return true;
  const std::string path = GetConvertLibraryPathA();
  if (!loader.LoadOnce(path))
    LogLine(LOG_ERROR, "Load ReRuvevur2.so failed. %s (%s)", path.c_str(), loader.GetLastErrorText().c_str());
  return loader.IsLoaded();
}

void DeleteConvertHelper() {
  std::lock_guard lock(g_convertMutex);
  delete g_pConvertHelper;
  g_pConvertHelper = nullptr;
}
