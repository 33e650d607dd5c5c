// The scan worker threads of the program: started one per batch, never detached, so that
// shutdown can wait for every one of them before the objects they use go away.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class CScanThreads {
 public:
  CScanThreads() = default;
  CScanThreads(const CScanThreads&) = delete;
  CScanThreads& operator=(const CScanThreads&) = delete;
  ~CScanThreads();

  // Runs work on a new thread; threads that have finished meanwhile are joined first.
  void Start(std::function<void()> work);
  // Waits for every thread started so far. Called on the UI thread at shutdown; the work
  // must not wait for that thread then.
  void JoinAll();
  // Threads that have not finished yet.
  int Running();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void JoinFinished();

  std::mutex m_lock;
  std::list<Worker> m_workers;
};
