/*
 * Loads the OCR engine library and initialises it while the process's current directory is the
 * engine folder. A scoped guard puts the previous directory back on every return.
 */
#include "OCREngineStartup.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "AppFolders.h"
#include "COCRObject.h"
#include "platform/core/ProgramLog.h"

namespace {

class CurrentFolderSwitch {
 public:
  explicit CurrentFolderSwitch(const std::string& folder) {
    std::error_code error;
    m_saved = std::filesystem::current_path(error);
    // Errors are swallowed: if the switch fails, the engine loads from the old directory. If
    // reading the old directory failed, m_saved is empty and the destructor leaves the directory
    // alone.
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

void InitOCREngine() {
  const std::string path = GetOCREngineLibraryPathA();
  // The guard lives until the function returns, so LoadDll and Init both run inside the engine
  // folder.
  CurrentFolderSwitch folder(GetOCREngineFolderA());
  COCRObject* ocr = COCRObject::GetInstance();
  if (!ocr->LoadDll(path.c_str())) {
    LogLine(LOG_FATAL, "Load OCR DLL failed. GetLastError()=%d, %s", errno, path.c_str());
    LogLine(LOG_ERROR, "the program runs without OCR: %s", ocr->GetDllLoader().GetLastErrorText().c_str());
    return;
  }
  const int result = ocr->Init();
  // On a failed load this line is never reached, so m_bInitOK keeps whatever value it had before.
  ocr->m_bInitOK = result == 0;
  LogLine(LOG_INFO, "OCR Init result=%d, %s", result, path.c_str());
}

void ShutDownOCREngine() { COCRObject::DeleteInstance(); }
