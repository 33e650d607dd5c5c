#include "DeferredOcrThread.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "OcrConversion.h"
#include "output/core/CFileNamer.h"
#include "platform/core/ProgramLog.h"

DeferredOcrThread::~DeferredOcrThread() { Join(); }

void DeferredOcrThread::Start(DeferredOcrRun run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell) {
  std::lock_guard lock(m_lock);
  // Ended runs are joined here so that their threads do not pile up; they return at once.
  std::erase_if(m_runs, [](Run& earlier) {
    if (!earlier.ended->load()) return false;
    earlier.thread.join();
    return true;
  });
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([run = std::move(run), &engine, status, &shell, ended] {
    DeferredOCRThreadProc(run, engine, status, shell);
    *ended = true;
  });
  m_runs.push_back({std::move(thread), std::move(ended)});
}

void DeferredOcrThread::Join() {
  std::lock_guard lock(m_lock);
  for (Run& run : m_runs) run.thread.join();
  m_runs.clear();
}

bool DeferredOCRThreadProc(const DeferredOcrRun& run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell) {
  int result = 0;
  {
    const auto engineLock = LockOcrEngine();
    for (const std::u16string& page : run.pages) engine.AddFileToRecognizeList(page.c_str());
    result = RunOcrConversion(engine, status, run.type, run.output, run.language, static_cast<int>(run.pages.size()),
                              "DeferredOCRThreadProc");
  }
  // Held for this run since its job ended: written or given up now.
  GetFileNamer()->ReleaseName(run.output);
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
