/*
 * Runs a batch on the batch thread. Run feeds sheets into page jobs up to pagesInFlight, paced by
 * sheetInterval. It names analysed pages in page order through the name callback and reports the
 * front job once it is written or skipped. Between rounds it waits on the condition variable it
 * shares with the jobs, with a 40 ms bound for progress updates. A stop, a failed page or a
 * missing name ends in StopAll, which halts and joins every job through m_halt.
 */
#include "scan/ScanBatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "scan/SamplePages.h"
#include "support/LayerErrors.h"
#include "support/LayerLog.h"
#include "support/WideText.h"

namespace fenrowe {

namespace {
// Bounds each wait, so the bar gets at most about 25 updates a second.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);
}

ScanBatch::ScanBatch(BatchPlan plan, Feeder& feeder, const std::atomic<bool>& stop)
    : m_plan(std::move(plan)), m_feeder(feeder), m_stop(stop) {}

void ScanBatch::Bar(int type, int a, int c) const {
  if (m_plan.callbacks.bar) m_plan.callbacks.bar(type, a, 0, c);
}

void ScanBatch::AddJob(PageOrigin origin) {
  // Each job gets the next index as its budget turn, and m_halt in place of the caller's stop, so
  // a failure also halts the jobs.
  auto job = std::make_unique<PageJob>(std::move(origin), m_plan.options, m_mutex, m_changed, m_halt, m_budget,
                                       m_jobsAdded++, m_plan.dropBlankPages);
  PageJob* started = job.get();
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  // The job is started after the mutex is released, since its thread locks it.
  started->Start();
}

bool ScanBatch::TakeSheet() {
  // Sources are tried in order: the device callback, then the sample pages, then the feeder.
  if (m_plan.nextSheet) {
    PageOrigin origin;
    if (!m_plan.nextSheet(origin)) return false;
    AddJob(std::move(origin));
    return true;
  }
  if (m_plan.samplePages) {
    if (m_nextSample >= SamplePages::kPageCount) return false;
    // In duplex, each sample page gets a blank back that waits for its paper.
    const auto front = m_plan.duplex ? std::make_shared<FrontPaper>() : nullptr;
    AddJob({PageOrigin::Kind::SamplePage, {}, m_nextSample++, front});
    if (m_plan.duplex) AddJob({PageOrigin::Kind::BlankBack, {}, 0, front});
    return true;
  }
  FeederPage front;
  if (!NextWaiting(front)) return false;
  FeederPage back;
  // In duplex, the next waiting page is the back. When none is left, a blank back shares the
  // front's FrontPaper; in simplex nothing is shared.
  const bool blankBack = m_plan.duplex && !NextWaiting(back);
  const auto paper = blankBack ? std::make_shared<FrontPaper>() : nullptr;
  AddJob({PageOrigin::Kind::FeederPage, front, 0, paper});
  if (blankBack) {
    AddJob({PageOrigin::Kind::BlankBack, {}, 0, paper});
  } else if (m_plan.duplex) {
    AddJob({PageOrigin::Kind::FeederPage, back});
  }
  return true;
}

bool ScanBatch::SheetDue() const { return std::chrono::steady_clock::now() >= m_nextSheetAt; }

bool ScanBatch::NextWaiting(FeederPage& page) {
  // Drains m_waiting first. When it empties, the feeder is listed once more, skipping taken pages;
  // empty again means false.
  for (bool listed = false;; listed = true) {
    while (!m_waiting.empty()) {
      page = std::move(m_waiting.front());
      m_waiting.pop_front();
      // A sheet taken out by hand while the batch ran is not there to scan.
      if (m_taken.insert({page.path, page.page}).second && m_feeder.Holds(page)) return true;
    }
    if (listed) return false;
    for (auto& waiting : m_feeder.Pages()) {
      if (!m_taken.count({waiting.path, waiting.page})) m_waiting.push_back(std::move(waiting));
    }
  }
}

bool ScanBatch::NameReadyPages(std::unique_lock<std::mutex>& lock) {
  // Only the batch thread adds or removes jobs, so the deque stays put while unlocked.
  for (auto& job : m_jobs) {
    // Names stop at the first page still preparing, so a later page never gets a name before an
    // earlier one.
    if (job->GetState() == PageJob::State::Preparing) break;  // names go out in page order
    if (job->GetState() != PageJob::State::Analysed) continue;
    if (job->IsBlank() && m_plan.dropBlankPages) {
      job->Skip();
      continue;
    }
    char16_t buffer[HLD_PATH_CHARS] = {};
    // The name callback runs without the mutex held.
    lock.unlock();
    if (m_plan.callbacks.name) m_plan.callbacks.name(buffer);
    lock.lock();
    // Forces a terminator in case the callback filled the whole buffer.
    buffer[HLD_PATH_CHARS - 1] = u'\0';
    const std::string path = wide_text::ToUtf8(buffer);
    // An empty name ends the batch.
    if (path.empty()) {
      LayerLog::Printf(LOG_ERROR, "Scan: the program gave no file name for the next page");
      job->Skip();
      return false;
    }
    job->WriteTo(path);
  }
  return true;
}

bool ScanBatch::FinishFront(std::unique_lock<std::mutex>& lock, bool& progressed) {
  PageJob& front = *m_jobs.front();
  const PageJob::State state = front.GetState();
  // A failed front page ends the batch. Analysed or Writing pages return true without progress.
  if (state == PageJob::State::Failed) {
    const int page = m_pagesDone + 1;
    const bool unreadable = front.GetFailure() == PageJob::Failure::Unreadable;
    LayerLog::Printf(LOG_ERROR, "Scan: page %d %s: %s", page, unreadable ? "cannot be read" : "failed",
                     front.Error().c_str());
    lock.unlock();
    // The end callback carries only a flag, so the reason goes ahead of it as bar data.
    if (m_plan.callbacks.bar)
      m_plan.callbacks.bar(0, unreadable ? hld_error::kPageUnreadable : hld_error::kScanFailed, page, 0);
    lock.lock();
    return false;
  }
  if (state != PageJob::State::Written && state != PageJob::State::Skipped) return true;
  progressed = true;
  const std::string path = front.Path();
  lock.unlock();
  // Joined unlocked because the job's last step, SetState, locks the mutex.
  front.Join();
  if (state == PageJob::State::Written) {
    std::u16string wide = wide_text::FromUtf8(path);
    Bar(2, m_pagesDone + 1, 100);
    if (m_plan.callbacks.file) m_plan.callbacks.file(wide.data());
    ++m_pagesDone;
    Bar(3, m_pagesDone, m_pagesDone);
    LayerLog::Printf(LOG_INFO, "Scan: page %d written to %s", m_pagesDone, path.c_str());
  }
  // The feeder page is removed whether it was written or dropped as blank.
  if (front.Origin().kind == PageOrigin::Kind::FeederPage) m_feeder.Remove(front.Origin().page);
  lock.lock();
  m_jobs.pop_front();
  const int ahead = static_cast<int>(m_jobs.size()) + (m_sheetsLeft ? 1 : 0);
  lock.unlock();
  // With 4 pages done, 2 jobs left and sheets remaining, this gives 100 * 4 / 7 = 57.
  Bar(1, m_pagesDone, 100 * m_pagesDone / (m_pagesDone + ahead));
  lock.lock();
  return true;
}

void ScanBatch::StopAll(std::unique_lock<std::mutex>& lock) {
  // Setting m_halt and notifying releases jobs waiting at the budget, on a front's paper or on a
  // name.
  m_halt = true;
  m_changed.notify_all();
  while (!m_jobs.empty()) {
    PageJob& job = *m_jobs.front();
    lock.unlock();
    job.Join();
    lock.lock();
    // A page finished but never reported would be a file the program does not know of.
    if (job.GetState() == PageJob::State::Written) std::remove(job.Path().c_str());
    m_jobs.pop_front();
  }
}

bool ScanBatch::Run() {
  Bar(1, 0, 0);
  std::unique_lock lock(m_mutex);
  while (true) {
    if (m_stop.load()) {
      StopAll(lock);
      return false;
    }
    while (m_sheetsLeft && static_cast<int>(m_jobs.size()) < m_plan.pagesInFlight && SheetDue()) {
      lock.unlock();
      m_sheetsLeft = TakeSheet();
      // The next due time counts from the later of now and the previous due time; a zero interval
      // leaves every sheet due at once.
      m_nextSheetAt = std::max(m_nextSheetAt, std::chrono::steady_clock::now()) + m_plan.sheetInterval;
      lock.lock();
      // A device's sheet takes as long as its frame: the pages before it go out meanwhile.
      if (m_plan.nextSheet) break;
    }
    // The batch succeeds once no job and no sheet is left.
    if (m_jobs.empty() && !m_sheetsLeft) return true;
    bool progressed = false;
    // FinishFront runs only when a job exists and naming succeeded.
    if (!NameReadyPages(lock) || (!m_jobs.empty() && !FinishFront(lock, progressed))) {
      StopAll(lock);
      return false;
    }
    if (progressed) continue;
    // A device's next frame is taken at once: reading it is the wait.
    if (m_plan.nextSheet && m_sheetsLeft && static_cast<int>(m_jobs.size()) < m_plan.pagesInFlight) continue;
    if (m_jobs.empty()) {
      // Waiting for the next sheet's turn; a stop still ends the wait within the interval.
      m_changed.wait_until(lock, std::min(m_nextSheetAt, std::chrono::steady_clock::now() + kProgressInterval));
      continue;
    }
    m_changed.wait_for(lock, kProgressInterval);
    // Progress always shows the front page, the next to be reported.
    const int percent = m_jobs.front()->Percent();
    lock.unlock();
    Bar(2, m_pagesDone + 1, percent);
    lock.lock();
  }
}

}  // namespace fenrowe
