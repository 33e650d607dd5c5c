#include "DeferredOcrThread.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "OcrConversion.h"
#include "platform/core/ProgramLog.h"

DeferredOcrThread::~DeferredOcrThread() { Join(); }

void DeferredOcrThread::Start(DeferredOcrRun run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell) {
  std::lock_guard lock(m_lock);
  if (m_thread.joinable()) m_thread.join();
  m_thread = std::thread([run = std::move(run), &engine, status, &shell] {
    DeferredOCRThreadProc(run, engine, status, shell);
  });
}

void DeferredOcrThread::Join() {
  std::lock_guard lock(m_lock);
  if (m_thread.joinable()) m_thread.join();
}

bool DeferredOCRThreadProc(const DeferredOcrRun& run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell) {
  int result = 0;
  {
    const auto engineLock = LockOcrEngine();
    for (const std::u16string& page : run.pages) engine.AddFileToRecognizeList(page.c_str());
    result = RunOcrConversion(engine, status, run.type, run.output, run.language, static_cast<int>(run.pages.size()),
                              "DeferredOCRThreadProc");
  }
  if (result != 0) {
    LogLine(LOG_WARN, "DeferredOCRThreadProc, %d pages kept", static_cast<int>(run.pages.size()));
    return false;
  }
  for (const std::u16string& page : run.pages) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(page), ignored);
  }
  if (run.openAfter) shell.OpenFile(run.output);
  return true;
}

DeferredOcrThread& GetDeferredOcrThread() {
  static DeferredOcrThread thread;
  return thread;
}
