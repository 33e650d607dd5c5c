// The deferred-output list and the pending-cancel flag of a cancelled continuous scan. While
// the scanner status dialog's cancel flow waits for the user's answer (the flag is set), the
// savers queue their output names here instead of opening them; the UI thread then hands the
// queue on or deletes its files. The output step runs on another thread, hence the lock.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// An OCR output whose conversion waits for the keep answer: everything the deferred run needs,
// taken when the saver held it back, so that a later change of the job cannot reach it.
struct DeferredOcrRun {
  int type = 0;  // OcrType
  std::u16string output;
  std::string language;  // as the engine takes it
  std::vector<std::u16string> pages;
  bool openAfter = false;
};

class DeferredOutFiles {
 public:
  // Empties the list and drops a held-back OCR run.
  void Clear();
  void Add(const std::u16string& path);
  // Holds run back for the deferred OCR run; its output joins the list.
  void AddOcr(DeferredOcrRun run);
  std::vector<std::u16string> Copy() const;
  // Hands the list out and leaves it empty (a held-back OCR run stays until TakeOcr).
  std::vector<std::u16string> Take();
  // Hands the held-back OCR run out, if any, and leaves none.
  std::optional<DeferredOcrRun> TakeOcr();

 private:
  mutable std::mutex m_mutex;
  std::vector<std::u16string> m_files;
  std::optional<DeferredOcrRun> m_ocr;
};

extern DeferredOutFiles g_vecDeferredOutFiles;
// Set by the scanner status dialog while its cancel flow waits for the keep/discard answer.
extern std::atomic<bool> g_bCancelPending;
