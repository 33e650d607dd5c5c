// The deferred OCR run of a cancelled continuous job whose pages the user kept: the conversion
// its saver held back runs on a thread of its own, which the program keeps and joins.
//
// Threads: Start and Join are called on the UI thread. The run works only on its own copy of
// what was held back (pages, language, whether to open the output), queues the pages and
// converts them under the engine's lock, and reaches the OCR status window by posts.
#pragma once

#include <mutex>
#include <thread>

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

  // Starts run on a new thread, after an earlier run has ended. The engine, the status window
  // port (may be null) and the shell must outlive Join.
  void Start(DeferredOcrRun run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell);
  // Waits for the run, if any.
  void Join();

 private:
  std::mutex m_lock;
  std::thread m_thread;
};

// What one run does, on the calling thread: the output is written and its pages deleted, or
// the failure logged and the pages kept; the output opens afterwards when run asks for it.
// True when the output was written.
bool DeferredOCRThreadProc(const DeferredOcrRun& run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell);

// The program's one deferred run.
DeferredOcrThread& GetDeferredOcrThread();
