// The scan session's states without a window: every event in every state from the table, the
// faults a press, a request or a cancel used to cause between two jobs, and the session under
// presses from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "CHLDObject.h"
#include "CScanJob.h"
#include "DeferredOutFiles.h"
#include "app/core/ScanSession.h"

namespace {

using S = SessionState;
using E = SessionEvent;
using A = SessionAction;

constexpr S kStates[] = {S::kIdle, S::kAskingBeforeScan, S::kScanning, S::kAskingToContinue, S::kCancelPending,
                         S::kEnding};
constexpr E kEvents[] = {E::kPress, E::kScannerRequest, E::kContinue, E::kCancel, E::kExit};

// What each event means in each state: press, request, continue, cancel, exit.
struct Expected {
  S state;
  A actions[5];
};

constexpr Expected kExpected[] = {
    {S::kIdle, {A::kStartJob, A::kStartJob, A::kNothing, A::kNothing, A::kNothing}},
    {S::kAskingBeforeScan, {A::kRefuse, A::kRefuse, A::kStartNextBatch, A::kNothing, A::kAnswerQuestions}},
    {S::kScanning, {A::kNothing, A::kNothing, A::kNothing, A::kCancelBatch, A::kCancelBatch}},
    {S::kAskingToContinue,
     {A::kConfirmContinue, A::kConfirmContinue, A::kNothing, A::kNothing, A::kAnswerQuestions}},
    {S::kCancelPending, {A::kRefuse, A::kRefuse, A::kNothing, A::kNothing, A::kAnswerQuestions}},
    {S::kEnding, {A::kRefuse, A::kRefuse, A::kNothing, A::kNothing, A::kWaitForEnd}},
};

TEST(ScanSessionTable, EveryEventInEveryState) {
  for (const Expected& row : kExpected) {
    for (int e = 0; e < 5; ++e) {
      EXPECT_EQ(DecideSessionEvent(row.state, kEvents[e]), row.actions[e])
          << SessionStateName(row.state) << ", event " << e;
    }
  }
}

// A press or request is never a second start while the session holds a job or asks about one.
TEST(ScanSessionTable, OnlyTheIdleSessionStartsAJob) {
  for (const S state : kStates) {
    for (const E event : {E::kPress, E::kScannerRequest}) {
      EXPECT_EQ(DecideSessionEvent(state, event) == A::kStartJob, state == S::kIdle) << SessionStateName(state);
    }
  }
}

class ScanSessionTest : public testing::Test {
 protected:
  std::shared_ptr<CScanJob> Job(bool continuous) {
    JobOptions options;
    options.continuous = continuous;
    return std::make_shared<CScanJob>(m_hld.m_HardwareLayerPort, m_hld.m_Shell, options);
  }

  // A job of the session's own, its first batch running.
  std::shared_ptr<CScanJob> Scanning(bool continuous) {
    EXPECT_EQ(m_session.Handle(E::kPress), A::kStartJob);
    std::shared_ptr<CScanJob> job = Job(continuous);
    m_session.BatchStarting(job);
    EXPECT_EQ(m_session.State(), S::kScanning);
    return job;
  }

  CHLDObject m_hld;
  ScanSession m_session;
};

// The big-image question of a press is open: a request is refused, not taken as a start that
// would join another button's settings to this job.
TEST_F(ScanSessionTest, ARequestWhileAPressIsAskedAboutIsRefused) {
  ASSERT_EQ(m_session.Handle(E::kPress), A::kStartJob);
  EXPECT_EQ(m_session.State(), S::kAskingBeforeScan);
  EXPECT_EQ(m_session.Handle(E::kScannerRequest), A::kRefuse);
  EXPECT_EQ(m_session.Handle(E::kPress), A::kRefuse);
  const std::shared_ptr<CScanJob> job = Job(false);
  m_session.BatchStarting(job);
  EXPECT_EQ(m_session.Job(), job);
  EXPECT_EQ(m_session.State(), S::kScanning);
}

TEST_F(ScanSessionTest, ADroppedStartLeavesTheSessionIdle) {
  ASSERT_EQ(m_session.Handle(E::kPress), A::kStartJob);
  m_session.BatchStarting(nullptr);
  EXPECT_EQ(m_session.State(), S::kIdle);
  EXPECT_EQ(m_session.Handle(E::kPress), A::kStartJob);
}

// A cancelled job's keep-or-discard question is open: a press is refused, so it neither answers
// that question nor starts a job whose own question would wait behind it.
TEST_F(ScanSessionTest, APressWhileACancelledJobIsAskedAboutIsRefused) {
  const std::shared_ptr<CScanJob> job = Scanning(true);
  job->AddFile(u"/pages/1.jpg");
  EXPECT_EQ(m_session.Handle(E::kCancel), A::kCancelBatch);
  EXPECT_EQ(m_session.State(), S::kCancelPending);
  EXPECT_TRUE(job->Deferred().CancelPending());
  EXPECT_TRUE(job->BatchCancelled());
  EXPECT_EQ(m_session.Handle(E::kPress), A::kRefuse);
  EXPECT_EQ(m_session.Handle(E::kScannerRequest), A::kRefuse);
  // A second cancel asks nothing more; the batch end does not turn the job into a question.
  EXPECT_EQ(m_session.Handle(E::kCancel), A::kNothing);
  EXPECT_FALSE(m_session.AskingToContinue(job));
  m_session.Ending(job);
  EXPECT_EQ(m_session.State(), S::kCancelPending);
  job->TakeFiles();
  EXPECT_TRUE(m_session.JobEnded(job));
  EXPECT_EQ(m_session.State(), S::kIdle);
}

// The stop key between batches has no batch to stop: the continue question alone decides.
TEST_F(ScanSessionTest, TheStopKeyWhileTheContinueQuestionIsOpenChangesNothing) {
  const std::shared_ptr<CScanJob> job = Scanning(true);
  job->AddFile(u"/pages/1.jpg");
  ASSERT_TRUE(m_session.AskingToContinue(job));
  EXPECT_EQ(m_session.Handle(E::kCancel), A::kNothing);
  EXPECT_EQ(m_session.State(), S::kAskingToContinue);
  EXPECT_FALSE(job->Deferred().CancelPending());
  EXPECT_TRUE(job->BeginCancelFlow()) << "no cancel flow was begun";
  job->EndCancelFlow();
  EXPECT_EQ(m_session.Handle(E::kPress), A::kConfirmContinue);
  m_session.ContinueAnswered(job);
  EXPECT_EQ(m_session.Handle(E::kContinue), A::kStartNextBatch);
  m_session.BatchStarting(job);
  EXPECT_EQ(m_session.State(), S::kScanning);
  job->TakeFiles();
}

TEST_F(ScanSessionTest, ACancelOfAJobWithoutPagesToKeepOnlyStopsTheBatch) {
  for (const bool continuous : {false, true}) {
    const std::shared_ptr<CScanJob> job = Scanning(continuous);
    if (!continuous) job->AddFile(u"/pages/1.jpg");
    EXPECT_EQ(m_session.Handle(E::kCancel), A::kCancelBatch);
    EXPECT_EQ(m_session.State(), S::kScanning);
    EXPECT_FALSE(job->Deferred().CancelPending());
    job->TakeFiles();
    m_session.Ending(job);
    EXPECT_EQ(m_session.State(), S::kEnding);
    EXPECT_TRUE(m_session.JobEnded(job));
  }
}

// The end of another job (one that the session no longer holds) leaves the session alone.
TEST_F(ScanSessionTest, AnotherJobsEndLeavesTheSessionsJob) {
  const std::shared_ptr<CScanJob> job = Scanning(false);
  const std::shared_ptr<CScanJob> other = Job(false);
  EXPECT_FALSE(m_session.JobEnded(other));
  m_session.Ending(other);
  EXPECT_EQ(m_session.State(), S::kScanning);
  EXPECT_EQ(m_session.Job(), job);
  EXPECT_TRUE(m_session.JobEnded(job));
}

// Presses from many threads at once claim the idle session once.
TEST_F(ScanSessionTest, SimultaneousPressesStartOneJob) {
  constexpr int kThreads = 8;
  std::atomic<int> starts{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      if (m_session.Handle(i % 2 ? E::kPress : E::kScannerRequest) == A::kStartJob) ++starts;
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(m_session.State(), S::kAskingBeforeScan);
}

}  // namespace
