/*
 * Tests HandleStatusCodeIn, which finds the entries for a status code in a table of ErrorInfo
 * entries and reacts to them through the fake window port. Each test fills a few entries of an
 * otherwise zeroed table, calls the handler with a context from Context(), and then checks what
 * FakeScanUi recorded and whether the shared cancel flag changed. The cases cover entries that are
 * switched off or absent, the ok/cancel question that sets the flag, notices for failed jobs with
 * an optional detail line, scanner requests that depend on directScan, a null text and a context
 * without windows.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "FakeScanUi.h"
#include "HandleStatusCode.h"

namespace {

class HandleStatusCodeTest : public ::testing::Test {
 protected:
  void SetEntry(int index, int code, int show, const char16_t* text) {
    // ErrorInfo's text field is a non-const pointer, so the constness of the literal is cast away.
    table[index] = ErrorInfo{code, show, const_cast<char16_t*>(text)};
  }
  // The context covers the whole table with its size, the fixture's cancel flag and the fake UI;
  // directScan defaults to true, which is the setting under which scanner requests reach the
  // panel.
  StatusCodeContext Context(bool directScan = true) {
    return StatusCodeContext{table.data(), static_cast<int>(table.size()), directScan, &cancelScan, &ui};
  }

  std::array<ErrorInfo, ERRORINFO_COUNT> table{};
  std::atomic<bool> cancelScan{false};
  FakeScanUi ui;
};

TEST_F(HandleStatusCodeTest, EveryEnabledEntryReactsInTableOrder) {
  SetEntry(3, 229, 1, u"first");
  // Entry 4 has show set to 0, so of the three entries matching 229, only indexes 3 and 90 produce
  // a box, and in that order.
  SetEntry(4, 229, 0, u"disabled");
  SetEntry(90, 229, 1, u"second");
  HandleStatusCodeIn(Context(), 229);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, u"first");
  EXPECT_EQ(ui.boxes[1].text, u"second");
  EXPECT_FALSE(ui.boxes[0].okCancel);
}

TEST_F(HandleStatusCodeTest, DisabledOrMissingEntryDoesNothing) {
  SetEntry(0, 227, 0, u"ask");
  SetEntry(1, 113, 0, u"scan");
  // The flag starts out set, so the test can see that none of these codes clears it.
  cancelScan = true;
  for (int code : {227, 113, 230, 106}) HandleStatusCodeIn(Context(), code);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.panelPosts.empty());
  EXPECT_TRUE(ui.notices.empty());
  EXPECT_TRUE(cancelScan);
}

TEST_F(HandleStatusCodeTest, AskCancelSetsTheFlagOnlyForCancel) {
  SetEntry(5, 227, 1, u"cancel the scan?");
  // An IDCANCEL answer makes the handler set cancelScan, and the later IDOK answer clears it
  // again.
  ui.boxAnswer = IDCANCEL;
  HandleStatusCodeIn(Context(), 227);
  EXPECT_TRUE(cancelScan);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(ui.boxes[0].okCancel);
  ui.boxAnswer = IDOK;
  HandleStatusCodeIn(Context(), 227);
  EXPECT_FALSE(cancelScan);
}

TEST_F(HandleStatusCodeTest, EveryFailureOfAJobTellsTheUser) {
  const std::array<std::pair<int, const char16_t*>, 11> failures{{{106, u"no paper"},
                                                                {206, u"printing failed"},
                                                                {232, u"not saved"},
                                                                {234, u"job file damaged"},
                                                                {235, u"no text recognised"},
                                                                {236, u"mail not sent"},
                                                                {237, u"settings elsewhere"},
                                                                {238, u"no application"},
                                                                {239, u"no pdf"},
                                                                {240, u"written uncompressed"},
                                                                {242, u"pages recovered"}}};
  for (std::size_t i = 0; i < failures.size(); ++i) SetEntry(static_cast<int>(i), failures[i].first, 1, failures[i].second);
  for (const auto& [code, text] : failures) {
    HandleStatusCodeIn(Context(), code);
    ASSERT_FALSE(ui.notices.empty()) << code;
    EXPECT_EQ(ui.notices.back(), text) << code;
  }
  EXPECT_EQ(ui.notices.size(), failures.size());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(HandleStatusCodeTest, ADetailFollowsTheMessageAndAnOffEntryShowsNeither) {
  SetEntry(8, 232, 1, u"failed");
  HandleStatusCodeIn(Context(), 232, u"Not saved in \"/media/usb/Scans\".");
  ASSERT_EQ(ui.notices.size(), 1u);
  EXPECT_EQ(ui.notices[0], u"failed\nNot saved in \"/media/usb/Scans\".");
  SetEntry(8, 232, 0, u"failed");
  HandleStatusCodeIn(Context(), 232, u"Not saved");
  EXPECT_EQ(ui.notices.size(), 1u);
}

TEST_F(HandleStatusCodeTest, ScannerRequestsFollowDirectScan) {
  SetEntry(10, 113, 1, u"");
  SetEntry(11, 114, 1, u"");
  HandleStatusCodeIn(Context(false), 113);
  HandleStatusCodeIn(Context(false), 114);
  EXPECT_TRUE(ui.panelPosts.empty());
  EXPECT_EQ(ui.cancelPresses, 0);
  // With directScan true, 113 posts SCAN_EVENT_DEVICE to the panel and 114 presses the status
  // cancel; with false, neither code reacts.
  HandleStatusCodeIn(Context(true), 113);
  HandleStatusCodeIn(Context(true), 114);
  ASSERT_EQ(ui.panelPosts.size(), 1u);
  EXPECT_EQ(ui.panelPosts[0].first, SCAN_EVENT_DEVICE);
  EXPECT_EQ(ui.cancelPresses, 1);
}

TEST_F(HandleStatusCodeTest, EntryWithoutTextShowsAnEmptyMessage) {
  SetEntry(12, 230, 1, nullptr);
  HandleStatusCodeIn(Context(), 230);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(ui.boxes[0].text.empty());
}

TEST_F(HandleStatusCodeTest, WithoutWindowsNothingIsShown) {
  SetEntry(0, 227, 1, u"ask");
  StatusCodeContext context = Context();
  context.ui = nullptr;
  HandleStatusCodeIn(context, 227);  // must not crash; an unanswered question cancels nothing
  EXPECT_FALSE(cancelScan);
}

}  // namespace
