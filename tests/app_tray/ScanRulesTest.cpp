/*
 * Checks small rule functions of the scan core: mapping a button status value to a button number,
 * deciding whether an image is big enough to ask about before scanning, splitting a delimited
 * string into non-empty pieces, and choosing the power-saving plan.
 */
#include <gtest/gtest.h>

#include "BigImageQuestion.h"
#include "PowerSaving.h"
#include "ScanRequestRules.h"

namespace {

TEST(ScanRequestRules, ButtonStatusValues) {
  // Only the single values 4, 8, 32 and 64 map to buttons 1 to 4; 0, 16, -1 and the combination 12
  // all give 0.
  const int table[][2] = {{4, 1}, {8, 2}, {32, 3}, {64, 4}, {0, 0}, {16, 0}, {-1, 0}, {12, 0}};
  for (const auto& row : table) EXPECT_EQ(ButtonOfStatus(row[0]), row[1]) << row[0];
}

TEST(BigImageQuestion, A4At600DpiAsksWithItsEstimate) {
  // 8.27 by 11.69 inches at 600 dpi gives 4962 by 7014 pixels.
  const BigImageQuestion question = ComputeBigImageQuestion({0, 0, 8.27, 11.69}, 600, 30000000, 150);
  EXPECT_TRUE(question.bAsk);
  EXPECT_EQ(question.nWidth, 4962);
  EXPECT_EQ(question.nHeight, 7014);
  EXPECT_EQ(question.strSize, "0.15GB");
}

TEST(BigImageQuestion, AtOrBelowTheLimitNoQuestion) {
  // 4962 × 7014 is 34,803,468, so a limit equal to that asks nothing and a limit one lower asks.
  EXPECT_FALSE(ComputeBigImageQuestion({0, 0, 8.27, 11.69}, 600, 34803468, 150).bAsk);
  EXPECT_TRUE(ComputeBigImageQuestion({0, 0, 8.27, 11.69}, 600, 34803467, 150).bAsk);
}

TEST(BigImageQuestion, HugeAreaDoesNotOverflow) {
  const BigImageQuestion question = ComputeBigImageQuestion({0, 0, 100, 100}, 1200, 30000000, 100);
  EXPECT_TRUE(question.bAsk);
  EXPECT_EQ(question.nWidth, 120000);
  EXPECT_EQ(question.strSize, "41.20GB");  // 43,200,000,000 bytes = 41,198 MB
}

TEST(SplitString, DropsEmptyPieces) {
  std::vector<std::u16string> pieces{u"stale"};
  SplitString(u";OK;;Cancel;Do not ask again", u';', pieces);
  EXPECT_EQ(pieces, (std::vector<std::u16string>{u"OK", u"Cancel", u"Do not ask again"}));
  SplitString(u"", u';', pieces);
  EXPECT_TRUE(pieces.empty());
}

TEST(PowerSaving, OnOnlyWhenTickedAndOffered) {
  struct Case {
    int preference, available, time;
    bool on;
    int minutes;
  } cases[] = {{1, 1, 30, true, 30},
               {1, 0, 30, false, 15},
               {1, -1, -1, false, 15},
               {0, 1, 30, false, 15},
               {2, 1, 30, false, 15}};
  for (const Case& c : cases) {
    const PowerSavingPlan plan = DecidePowerSaving(c.preference, c.available, c.time);
    EXPECT_EQ(plan.bOn, c.on) << c.preference << "/" << c.available;
    EXPECT_EQ(plan.nMinutes, c.minutes) << c.preference << "/" << c.available;
  }
}

}  // namespace
