// The overall progress of an OCR conversion from the engine's reports of up to four slots.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "COCRProgressCounter.h"

namespace {

struct Report {
  int percent, pageId, slot;
};

struct Case {
  const char* name;
  int total;
  std::vector<Report> reports;
  int overall;  // after the last report
  int pagesDone;
};

TEST(OCRProgress, OverallValueFromTheSlotsReports) {
  const std::vector<Case> cases = {
      {"one page at 50 % in slot 0 of two", 2, {{50, 1, 0}}, 25, 0},
      {"a new page in slot 1 after 80 % counts the page as done", 2, {{80, 1, 1}, {0, 2, 1}}, 50, 1},
      {"the report that finishes a page is not stored", 2, {{80, 1, 1}, {30, 2, 1}}, 50, 1},
      {"the slot restarts from 0 and then follows its new page", 2, {{80, 1, 1}, {0, 2, 1}, {40, 2, 1}}, 70, 1},
      {"a new page in a slot that made no progress is simply stored", 3, {{0, 1, 0}, {0, 2, 0}, {60, 2, 0}}, 20, 0},
      {"four slots at once", 4, {{100, 1, 0}, {50, 2, 1}, {50, 3, 2}, {0, 4, 3}}, 50, 0},
      {"every page done and each slot idle", 2, {{100, 1, 0}, {100, 2, 1}, {0, 0, 0}, {0, 0, 1}}, 100, 2},
      {"a slot outside 0..3 changes nothing", 2, {{50, 1, 0}, {90, 2, 4}, {90, 2, -1}}, 25, 0},
      {"a total of 0 gives 0", 0, {{50, 1, 0}, {0, 2, 0}}, 0, 1},
      {"an engine error as total gives 0", -95, {{50, 1, 0}}, 0, 0},
      {"integer arithmetic rounds down", 3, {{50, 1, 0}}, 16, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    COCRProgressCounter counter;
    counter.Begin(test.total);
    int overall = -1;
    for (const auto& report : test.reports) overall = counter.Report(report.percent, report.pageId, report.slot);
    EXPECT_EQ(overall, test.overall);
    EXPECT_EQ(counter.Overall(), test.overall);
    EXPECT_EQ(counter.PagesDone(), test.pagesDone);
  }
}

TEST(OCRProgress, BeginStartsAConversionAfresh) {
  COCRProgressCounter counter;
  counter.Begin(2);
  counter.Report(100, 1, 0);
  counter.Report(0, 2, 0);
  ASSERT_EQ(counter.PagesDone(), 1);
  counter.Begin(5);
  EXPECT_EQ(counter.PagesDone(), 0);
  EXPECT_EQ(counter.Total(), 5);
  EXPECT_EQ(counter.Overall(), 0);
  // The slot's earlier page is forgotten: page 1 again is a page that made no progress.
  EXPECT_EQ(counter.Report(0, 1, 0), 0);
  EXPECT_EQ(counter.PagesDone(), 0);
}

// Four engine threads, one a slot, each recognising its pages in steps and then going idle:
// every page is counted once, which lost updates of unguarded counters would break.
TEST(OCRProgress, FourThreadsReportingAtOnceCountEveryPage) {
  constexpr int kPagesPerSlot = 500;
  COCRProgressCounter counter;
  counter.Begin(4 * kPagesPerSlot);
  std::vector<std::thread> slots;
  for (int slot = 0; slot < 4; ++slot) {
    slots.emplace_back([&counter, slot] {
      for (int page = 0; page < kPagesPerSlot; ++page) {
        const int pageId = 1 + slot + 4 * page;
        for (int percent = 0; percent <= 100; percent += 25) counter.Report(percent, pageId, slot);
      }
      counter.Report(0, 0, slot);
    });
  }
  for (auto& thread : slots) thread.join();
  EXPECT_EQ(counter.PagesDone(), 4 * kPagesPerSlot);
  EXPECT_EQ(counter.Overall(), 100);
}

}  // namespace
