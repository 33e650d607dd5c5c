/*
 * Checks that CScanThreads counts the threads it has started and that JoinAll returns only once
 * every thread is done. It also checks that TryBeginScanBatch lets exactly one of eight concurrent
 * callers through and leaves g_bScanRunning set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "CScanThreads.h"
#include "ScanSessionFlags.h"

namespace {

TEST(CScanThreads, JoinAllWaitsForRunningWork) {
  CScanThreads threads;
  std::mutex lock;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> finished{0};
  for (int i = 0; i < 3; ++i) {
    threads.Start([&] {
      std::unique_lock<std::mutex> guard(lock);
      cv.wait(guard, [&] { return release; });
      ++finished;
    });
  }
  // Every thread is still blocked on the condition variable here, so all three must count as
  // running.
  EXPECT_EQ(threads.Running(), 3);
  {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
  }
  cv.notify_all();
  threads.JoinAll();
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(threads.Running(), 0);
}

TEST(ScanSessionFlags, OnlyOneBatchWinsTheTestAndSet) {
  // The flag is global, so it is cleared before and after the test for the tests that follow.
  g_bScanRunning = false;
  CScanThreads threads;
  std::atomic<int> winners{0};
  for (int i = 0; i < 8; ++i) threads.Start([&] { winners += TryBeginScanBatch() ? 1 : 0; });
  threads.JoinAll();
  EXPECT_EQ(winners, 1);
  EXPECT_TRUE(g_bScanRunning);
  g_bScanRunning = false;
}

}  // namespace
