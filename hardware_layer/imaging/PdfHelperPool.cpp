/*
 * Hands out fenrowe-pdfpage helpers from one shared pool. Take reuses an idle helper that has not
 * ended, or queues a request for the pool's single starter thread and waits for its answer. Give
 * keeps at most four helpers, and only those that have asked fewer than kPagesPerHelper pages.
 * Destruction drops the idle helpers and joins the starter.
 */
#include "imaging/PdfHelperPool.h"

#include "imaging/PdfPageChannel.h"

namespace fenrowe {

namespace {
// As many as a batch renders pages at once; more would only hold memory between batches' pages.
constexpr std::size_t kMaxIdleHelpers = 4;
}  // namespace

std::shared_ptr<PdfHelperPool> PdfHelperPool::Shared() {
  static std::mutex mutex;
  // Weak, so the pool ends when its last holder lets go, and the next call makes a new one.
  static std::weak_ptr<PdfHelperPool> current;
  std::lock_guard lock(mutex);
  std::shared_ptr<PdfHelperPool> pool = current.lock();
  if (!pool) {
    pool = std::make_shared<PdfHelperPool>();
    current = pool;
  }
  return pool;
}

PdfHelperPool::~PdfHelperPool() {
  std::vector<std::unique_ptr<PdfPageHelper>> idle;
  {
    std::lock_guard lock(m_mutex);
    m_ending = true;
    idle.swap(m_idle);
  }
  m_changed.notify_all();
  // Outside the lock: stopping a helper waits for it to end.
  idle.clear();
  if (m_starter.joinable()) m_starter.join();
}

std::unique_ptr<PdfPageHelper> PdfHelperPool::Take(std::string& error) {
  std::unique_lock lock(m_mutex);
  while (!m_idle.empty()) {
    std::unique_ptr<PdfPageHelper> helper = std::move(m_idle.back());
    m_idle.pop_back();
    if (!helper->HasEnded()) return helper;
  }
  if (!m_starter.joinable()) m_starter = std::thread(&PdfHelperPool::StartHelpers, this);
  // Lives on this stack; Take returns only after the starter has set done under the lock.
  Start start;
  m_starts.push_back(&start);
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return start.done; });
  error = start.error;
  return std::move(start.helper);
}

void PdfHelperPool::Give(std::unique_ptr<PdfPageHelper> helper) {
  if (helper->PagesAsked() >= pdf_page_channel::kPagesPerHelper) return;
  std::lock_guard lock(m_mutex);
  if (m_idle.size() < kMaxIdleHelpers) m_idle.push_back(std::move(helper));
  // A helper not kept is stopped once the lock is let go: that waits for it to end.
}

void PdfHelperPool::StartHelpers() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return m_ending || !m_starts.empty(); });
    // Queued starts are still served after m_ending is set.
    if (m_starts.empty()) return;
    Start* start = m_starts.front();
    m_starts.pop_front();
    // Unlocked while starting, so Take and Give are not held up.
    lock.unlock();
    std::string error;
    std::unique_ptr<PdfPageHelper> helper = PdfPageHelper::Start(error);
    lock.lock();
    start->helper = std::move(helper);
    start->error = std::move(error);
    start->done = true;
    m_changed.notify_all();
  }
}

}  // namespace fenrowe
