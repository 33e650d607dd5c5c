// The scan session: the one owner of what a press, a scanner request, a continue answer, a
// cancel and the program's exit mean. Its state says whether it is idle, asking before a scan
// (the big-image question of a press or of a job's next batch), scanning, asking whether a
// continuous job goes on, waiting for the keep-or-discard answer of a cancelled job, or ending
// a job (its output step); one table decides every event in every state. While the session
// asks about a job, a press or request is held for that question (it confirms the continue
// question) or refused, and never starts a second job: a question answered belongs to the one
// job the session holds.
//
// Threads: the UI thread decides the presses, requests, continues, cancels and the exit; the
// scan worker and the hardware layer's callback threads move the job's state at its batch end
// and its end. Everything the session holds is behind one lock, and each decision reads and
// moves the state in one step, so two presses never both claim the session.
#pragma once

#include <memory>
#include <mutex>

class CScanJob;

enum class SessionState { kIdle, kAskingBeforeScan, kScanning, kAskingToContinue, kCancelPending, kEnding };
enum class SessionEvent { kPress, kScannerRequest, kContinue, kCancel, kExit };

enum class SessionAction {
  kNothing,           // the event means nothing in this state
  kStartJob,          // a new job of the pressed button; the session now asks before its scan
  kStartNextBatch,    // the next batch of the open continuous job
  kConfirmContinue,   // the press answers the open job's continue question: go on
  kRefuse,            // the session is asking about its job: the press is not taken, the user hears
  kCancelBatch,       // the running batch stops
  kAnswerQuestions,   // exit: every open question takes the answer that loses nothing
  kWaitForEnd,        // exit: the job's batch or output step runs to its end first
};

// The table: what event means in state. No side effect.
SessionAction DecideSessionEvent(SessionState state, SessionEvent event);
const char* SessionStateName(SessionState state);

class ScanSession {
 public:
  SessionState State() const;
  // The open job: from its first batch to its end; null between jobs.
  std::shared_ptr<CScanJob> Job() const;

  // Decides event by the state the session is in and moves the state as the action says: a
  // start claims the session (asking before the scan); a cancel of a continuous job that holds
  // pages makes its cancel pending, so that the end of its batch asks keep or discard.
  SessionAction Handle(SessionEvent event);

  // The question before a scan was answered: the batch of job starts (the session holds job
  // from now on), or, when job is null, the start is dropped and the session is idle again.
  void BatchStarting(const std::shared_ptr<CScanJob>& job);
  // The end of a continuous job's batch asks whether to go on; false when the session's state
  // is not the job's scan any more (its cancel is pending, or it ends), and nothing is asked.
  bool AskingToContinue(const std::shared_ptr<CScanJob>& job);
  // The continue question was answered "go on": the next batch is asked about before it starts.
  void ContinueAnswered(const std::shared_ptr<CScanJob>& job);
  // The job's output step begins; a pending cancel stays pending until its answer.
  void Ending(const std::shared_ptr<CScanJob>& job);
  // The job ended; true when it was the session's, which is idle again.
  bool JobEnded(const std::shared_ptr<CScanJob>& job);

 private:
  mutable std::mutex m_mutex;
  SessionState m_state = SessionState::kIdle;
  std::shared_ptr<CScanJob> m_job;
};
