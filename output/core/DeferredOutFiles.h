// What one scan job holds back while its cancel flow waits for the keep-or-discard answer:
// while the cancel is pending (set by the scanner status dialog), the output step queues the
// job's outputs here instead of opening them, notes every other file the job left, and holds
// an OCR conversion back. The answer then hands the queue on or deletes its files. Each job
// has its own, so another job's output step never reaches it. The output step runs on another
// thread than the answer, hence the lock.
#pragma once

#include <atomic>
#include <functional>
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
  bool overwrite = false;  // the job replaces a file that appeared at the output's name
  // Where the pages go when the conversion fails, in order (the output's folder, the job's
  // fallback folder, its last resort), and whom to tell (a status code and its detail; may be
  // empty).
  std::vector<std::u16string> keepFolders;
  std::function<void(int code, const std::u16string& detail)> report;
};

class DeferredOutFiles {
 public:
  void SetCancelPending(bool pending) { m_cancelPending = pending; }
  bool CancelPending() const { return m_cancelPending.load(); }

  // An output: opened on keep (when the job opens its outputs), deleted on discard.
  void Add(const std::u16string& path);
  // Another file of the job (a page kept beside its outputs): deleted on discard only.
  void AddLeftover(const std::u16string& path);
  // Holds run back for the deferred OCR run; its output joins the list.
  void AddOcr(DeferredOcrRun run);
  std::vector<std::u16string> Copy() const;
  // Hands the outputs out and leaves none (a held-back OCR run stays until TakeOcr).
  std::vector<std::u16string> Take();
  // Hands out every file of the queue, outputs and leftovers, each once, and leaves none.
  std::vector<std::u16string> TakeAll();
  // Hands the held-back OCR run out, if any, and leaves none.
  std::optional<DeferredOcrRun> TakeOcr();
  // The output name of the held-back OCR run; empty when none is held.
  std::u16string HeldOcrOutput() const;

 private:
  std::atomic<bool> m_cancelPending{false};
  mutable std::mutex m_mutex;
  std::vector<std::u16string> m_files;
  std::vector<std::u16string> m_leftovers;
  std::optional<DeferredOcrRun> m_ocr;
};
