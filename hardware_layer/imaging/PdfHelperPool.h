// The fenrowe-pdfpage helpers that render PDF pages, kept between pages while someone holds the
// pool: a batch holds it for its whole run, a page reader while it reads. When the last holder
// lets go, every idle helper is stopped and waited for, so none outlives its batch; none can
// outlive the process either, as each ends with the pool's thread, which starts them all (a
// helper started by a page's own thread would end with that thread).
// Take and Give may be called from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/PdfPageHelper.h"

namespace fenrowe {

class PdfHelperPool {
 public:
  // The pool in use, or a new one when nobody holds one.
  static std::shared_ptr<PdfHelperPool> Shared();
  PdfHelperPool() = default;
  ~PdfHelperPool();
  PdfHelperPool(const PdfHelperPool&) = delete;
  PdfHelperPool& operator=(const PdfHelperPool&) = delete;

  // An idle helper, else a new one; null with `error` set when none can be started.
  std::unique_ptr<PdfPageHelper> Take(std::string& error);
  // A helper that sent its whole page (or said why it could not open it) waits for the next.
  // One that failed or was left within a page is not given back: it is dropped, and so stopped.
  void Give(std::unique_ptr<PdfPageHelper> helper);

 private:
  struct Start {
    std::unique_ptr<PdfPageHelper> helper;
    std::string error;
    bool done = false;
  };
  void StartHelpers();  // the pool's thread

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::unique_ptr<PdfPageHelper>> m_idle;
  std::deque<Start*> m_starts;
  bool m_ending = false;
  std::thread m_starter;
};

}  // namespace fenrowe
