// The deferred-output list and the pending-cancel flag of a cancelled continuous scan. While
// the scanner status dialog's cancel flow waits for the user's answer (the flag is set), the
// savers queue their output names here instead of opening them; the UI thread then hands the
// queue on or deletes its files. The output step runs on another thread, hence the lock.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class DeferredOutFiles {
 public:
  void Clear();
  void Add(const std::u16string& path);
  std::vector<std::u16string> Copy() const;
  // Hands the list out and leaves it empty.
  std::vector<std::u16string> Take();

 private:
  mutable std::mutex m_mutex;
  std::vector<std::u16string> m_files;
};

extern DeferredOutFiles g_vecDeferredOutFiles;
// Set by the scanner status dialog while its cancel flow waits for the keep/discard answer.
extern std::atomic<bool> g_bCancelPending;
