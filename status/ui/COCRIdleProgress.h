// Drives an OCR status window without the engine's progress callback, for work that reports
// nothing: code 0 (show), then every period code 1 with 0, 10, ..., 100, then 10, 20, ... again,
// until Finish, and then code 2 (finish and hide).
//
// Threads: Run blocks the thread it is called on (never the UI thread: it only posts); Finish
// may be called from any thread and ends Run's wait at once.
#pragma once

#include <condition_variable>
#include <mutex>

#include "MsgWindow.h"

class COCRIdleProgress {
 public:
  static constexpr int kPeriodMs = 1000;

  void Run(WndHandle window, int periodMs = kPeriodMs);
  void Finish();

 private:
  std::mutex m_lock;
  std::condition_variable m_finished;
  bool m_bDone = false;
};
