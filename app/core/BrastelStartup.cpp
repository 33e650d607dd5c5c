/*
 * Loads the configuration library from its builder-chosen path at most once, then reruns its
 * language setup on every call.
 */
#include "app/core/BrastelStartup.h"

#include "AppFolders.h"
#include "CCfgObject.h"
#include "platform/core/ProgramLog.h"

bool InitBrastel() {
  CCfgObject* cfg = CCfgObject::GetInstance();
  const std::string path = GetBrastelLibraryPathA();
  if (!cfg->GetDllLoader().LoadOnce(path)) {
    LogLine(LOG_FATAL, "CZvScanApp::InitBrastel Load %s failed.", path.c_str());
    return false;
  }
  cfg->InitLanguage();
  return true;
}
