// The pages' memory budget: turns in page order, a later page never ahead of an earlier one,
// a page larger than the whole budget refused without blocking those after it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "scan/MemoryBudget.h"

using fenrowe::MemoryBudget;

TEST(MemoryBudget, PagesTakeTheirTurnsInOrderAndWaitForWhatEarlierPagesHold) {
  MemoryBudget budget(100);
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> stop{false};
  std::vector<std::string> order;
  // Page 1 asks first, but page 0 comes before it; page 2 alone is larger than the budget.
  std::thread second([&] {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(budget.Take(lock, changed, 1, 60, stop));
    order.push_back("1 takes");
    budget.Give(changed, 60);
  });
  std::thread third([&] {
    std::unique_lock lock(mutex);
    EXPECT_FALSE(budget.Take(lock, changed, 2, 101, stop));
    order.push_back("2 refused");
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(budget.Take(lock, changed, 0, 80, stop));
    order.push_back("0 takes");
  }
  {
    std::unique_lock lock(mutex);
    order.push_back("0 gives");
    budget.Give(changed, 80);
  }
  second.join();
  third.join();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], "0 takes");
  EXPECT_EQ(order[1], "0 gives");
  EXPECT_EQ(order[2], "1 takes");
  EXPECT_EQ(order[3], "2 refused");
  // The turn has passed page 2: page 3 is served.
  std::unique_lock lock(mutex);
  EXPECT_TRUE(budget.Take(lock, changed, 3, 100, stop));
}

TEST(MemoryBudget, AStopEndsTheWait) {
  MemoryBudget budget(100);
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> stop{false};
  std::thread waiting([&] {
    std::unique_lock lock(mutex);
    EXPECT_FALSE(budget.Take(lock, changed, 1, 10, stop));  // page 0 never comes
  });
  {
    std::lock_guard lock(mutex);
    stop = true;
    changed.notify_all();
  }
  waiting.join();
}
