/*
 * Tracks each scan worker with a shared done flag that the thread sets after its work returns;
 * Start joins and drops finished workers, and Running counts those whose flag is unset.
 */
#include "CScanThreads.h"

#include <utility>

CScanThreads::~CScanThreads() { JoinAll(); }

void CScanThreads::Start(std::function<void()> work) {
  std::lock_guard<std::mutex> guard(m_lock);
  JoinFinished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), done] {
    work();
    done->store(true);
  });
  m_workers.push_back(Worker{std::move(thread), std::move(done)});
}

void CScanThreads::JoinFinished() {
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = m_workers.erase(it);
    } else {
      ++it;
    }
  }
}

void CScanThreads::JoinAll() {
  std::list<Worker> workers;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The list is swapped out so the joins run without the lock; a worker calling Start or Running
    // meanwhile is not blocked behind them.
    workers.swap(m_workers);
  }
  for (Worker& worker : workers) worker.thread.join();
}

int CScanThreads::Running() {
  std::lock_guard<std::mutex> guard(m_lock);
  int running = 0;
  for (const Worker& worker : m_workers) running += worker.done->load() ? 0 : 1;
  return running;
}
