// The deferred OCR run of a cancelled continuous job whose pages the user kept: the conversion
// its saver held back runs on a thread of its own, which the program keeps and joins.
//
// Threads: Start and Join are called on the UI thread. The run works only on its own copy of
// what was held back (pages, language, whether to open the output), queues the pages and
// converts them under the engine's lock, and reaches the OCR status window by posts.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "output/core/DeferredOutFiles.h"
#include "output/core/IDesktopShell.h"
#include "output/core/IOcrEngine.h"
#include "output/core/IOcrStatus.h"

class DeferredOcrThread {
 public:
  DeferredOcrThread() = default;
  DeferredOcrThread(const DeferredOcrThread&) = delete;
  DeferredOcrThread& operator=(const DeferredOcrThread&) = delete;
  // Joins a run still going.
  ~DeferredOcrThread();

  // Starts run on a new thread and returns at once; a run still going keeps the engine until
  // it ends, then this one converts. The engine, the status window port (may be null) and the
  // shell must outlive Join.
  void Start(DeferredOcrRun run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell);
  // Waits for every run.
  void Join();

 private:
  struct Run {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  std::mutex m_lock;
  std::vector<Run> m_runs;
};

// What one run does, on the calling thread: the output is written and its pages deleted, or
// the failure logged and the pages kept; the output's reserved name is given back, and the
// output opens afterwards when run asks for it.
// True when the output was written.
bool DeferredOCRThreadProc(const DeferredOcrRun& run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell);

// The program's one deferred run.
DeferredOcrThread& GetDeferredOcrThread();
