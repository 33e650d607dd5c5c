// One scan batch, run on the batch thread: takes the sheets from the feeder (or the sample
// pages) in order, keeps a few pages in the works at once, and calls the program back in page
// order: name, progress, file. Stops between and within pages when `stop` is set.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "device/ScanCallbacks.h"
#include "imaging/PdfHelperPool.h"
#include "scan/Feeder.h"
#include "scan/MemoryBudget.h"
#include "scan/PageJob.h"
#include "scan/ScanOptions.h"

namespace fenrowe {

struct BatchPlan {
  ScanOptions options;
  ScanCallbacks callbacks;
  bool duplex = false;
  bool samplePages = false;  // the feeder was empty: scan the built-in pages
  bool dropBlankPages = false;
  int pagesInFlight = 3;
  // A device's frames in place of the feeder: the next sheet, false when there is none.
  std::function<bool(PageOrigin&)> nextSheet;
  // The time between two sheets entering the feeder's path; zero takes them as fast as pages
  // are made.
  std::chrono::milliseconds sheetInterval{0};
};

class ScanBatch {
 public:
  ScanBatch(BatchPlan plan, Feeder& feeder, const std::atomic<bool>& stop);

  // true when every sheet was scanned; false on a stop or a failed page.
  bool Run();

 private:
  bool TakeSheet();
  // Whether the feeder's pace lets the next sheet in now.
  bool SheetDue() const;
  // The next feeder page not taken yet; false when the feeder holds none.
  bool NextWaiting(FeederPage& page);
  void AddJob(PageOrigin origin);
  bool NameReadyPages(std::unique_lock<std::mutex>& lock);
  // Reports the front page when it is finished; false when it failed.
  bool FinishFront(std::unique_lock<std::mutex>& lock, bool& progressed);
  void Bar(int type, int a, int c) const;
  void StopAll(std::unique_lock<std::mutex>& lock);

  BatchPlan m_plan;
  // The batch's PDF pages are rendered by helpers kept from page to page, all ended with the
  // batch: held before the jobs, so that it outlives their readers.
  std::shared_ptr<PdfHelperPool> m_pdfHelpers = PdfHelperPool::Shared();
  Feeder& m_feeder;
  const std::atomic<bool>& m_stop;
  std::atomic<bool> m_halt{false};  // tells the page jobs to stop, for a stop or a failure
  std::mutex m_mutex;
  std::condition_variable m_changed;
  MemoryBudget m_budget;
  std::deque<std::unique_ptr<PageJob>> m_jobs;
  int m_jobsAdded = 0;
  // The feeder's order, listed once and walked sheet by sheet; listed again only when it runs
  // out, for sheets put in while the batch ran.
  std::deque<FeederPage> m_waiting;
  std::set<std::pair<std::string, int>> m_taken;
  int m_nextSample = 0;
  int m_pagesDone = 0;
  bool m_sheetsLeft = true;
  std::chrono::steady_clock::time_point m_nextSheetAt = std::chrono::steady_clock::now();
};

}  // namespace fenrowe
