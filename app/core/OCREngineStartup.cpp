#include "OCREngineStartup.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "AppFolders.h"
#include "platform/core/ProgramLog.h"

namespace {

std::atomic<bool> g_bOCRInitOK{false};

class CurrentFolderSwitch {
 public:
  explicit CurrentFolderSwitch(const std::string& folder) {
    std::error_code error;
    m_saved = std::filesystem::current_path(error);
    std::filesystem::current_path(folder, error);
  }
  ~CurrentFolderSwitch() {
    std::error_code error;
    if (!m_saved.empty()) std::filesystem::current_path(m_saved, error);
  }
  CurrentFolderSwitch(const CurrentFolderSwitch&) = delete;
  CurrentFolderSwitch& operator=(const CurrentFolderSwitch&) = delete;

 private:
  std::filesystem::path m_saved;
};

}  // namespace

ZvOCRHelper& GetOCREngine() {
  static ZvOCRHelper engine;
  return engine;
}

bool IsOCREngineReady() { return g_bOCRInitOK.load(); }

void InitOCREngine() {
  const std::string path = GetOCREngineLibraryPathA();
  CurrentFolderSwitch folder(GetOCREngineFolderA());
  ZvOCRHelper& engine = GetOCREngine();
  if (!engine.LoadDll(path.c_str())) {
    LogLine(LOG_FATAL, "Load OCR DLL failed. GetLastError()=%d, %s", errno, path.c_str());
    return;
  }
  const int result = engine.Init();
  g_bOCRInitOK = result == 0;
  LogLine(LOG_INFO, "OCR Init result=%d, %s", result, path.c_str());
}

void ShutDownOCREngine() {
  ZvOCRHelper& engine = GetOCREngine();
  if (g_bOCRInitOK.exchange(false)) engine.UnInit();
  engine.GetDllLoader().Unload();
}
