/*
 * Implements the session's event table and the lock-guarded state machine built on it.
 * DecideSessionEvent finds the state's row in kTable and picks the event's column. Handle applies
 * that decision under the mutex and moves the state on a start or a cancel. AskingToContinue,
 * ContinueAnswered, Ending and JobEnded act only when the given job is the one the session holds
 * and the state fits, so a late call from an ended job changes nothing. BatchStarting checks the
 * state alone, since it is what hands the session its job.
 */
#include "app/core/ScanSession.h"

#include "CScanJob.h"
#include "DeferredOutFiles.h"
#include "platform/core/ProgramLog.h"

namespace {

using S = SessionState;
using A = SessionAction;

constexpr int kEventCount = 5;

// One row a state, one column an event: press, scanner request, continue, cancel, exit.
struct Row {
  SessionState state;
  // Indexed by the SessionEvent value, so the columns must follow that enum's order, from kPress
  // as 0 to kExit as 4.
  SessionAction actions[kEventCount];
};

// Every SessionState has one row; for example, kScanning with kCancel (column 3) gives
// kCancelBatch.
constexpr Row kTable[] = {
    {S::kIdle, {A::kStartJob, A::kStartJob, A::kNothing, A::kNothing, A::kNothing}},
    {S::kAskingBeforeScan, {A::kRefuse, A::kRefuse, A::kStartNextBatch, A::kNothing, A::kAnswerQuestions}},
    {S::kScanning, {A::kNothing, A::kNothing, A::kNothing, A::kCancelBatch, A::kCancelBatch}},
    // The continue question is the user's own choice of the job's end: the stop key between
    // batches has no batch to stop and must not queue a keep-or-discard question behind it.
    {S::kAskingToContinue, {A::kConfirmContinue, A::kConfirmContinue, A::kNothing, A::kNothing, A::kAnswerQuestions}},
    // A press here would answer the keep-or-discard question of a job it was not meant for.
    {S::kCancelPending, {A::kRefuse, A::kRefuse, A::kNothing, A::kNothing, A::kAnswerQuestions}},
    {S::kEnding, {A::kRefuse, A::kRefuse, A::kNothing, A::kNothing, A::kWaitForEnd}},
};

// Used only for Handle's log line; a value outside the enum gives "?".
const char* EventName(SessionEvent event) {
  switch (event) {
    case SessionEvent::kPress: return "a press";
    case SessionEvent::kScannerRequest: return "a scanner request";
    case SessionEvent::kContinue: return "a continue";
    case SessionEvent::kCancel: return "a cancel";
    case SessionEvent::kExit: return "the exit";
  }
  return "?";
}

const char* ActionName(SessionAction action) {
  switch (action) {
    case A::kNothing: return "nothing";
    case A::kStartJob: return "a new job";
    case A::kStartNextBatch: return "the next batch";
    case A::kConfirmContinue: return "the continue answer";
    case A::kRefuse: return "a refusal";
    case A::kCancelBatch: return "the batch's cancel";
    case A::kAnswerQuestions: return "answers to the questions";
    case A::kWaitForEnd: return "a wait for the job's end";
  }
  return "?";
}

// A cancel asks keep or discard only for a continuous job that has gathered at least one file.
bool HoldsPagesToKeep(const CScanJob& job) { return job.Options().continuous && !job.GetFiles().empty(); }

}  // namespace

// A linear search over six rows; a state value with no row gives kNothing.
SessionAction DecideSessionEvent(SessionState state, SessionEvent event) {
  for (const Row& row : kTable) {
    if (row.state == state) return row.actions[static_cast<int>(event)];
  }
  return A::kNothing;
}

const char* SessionStateName(SessionState state) {
  switch (state) {
    case S::kIdle: return "idle";
    case S::kAskingBeforeScan: return "asking before a scan";
    case S::kScanning: return "scanning";
    case S::kAskingToContinue: return "asking to continue";
    case S::kCancelPending: return "cancel pending";
    case S::kEnding: return "ending";
  }
  return "?";
}

SessionState ScanSession::State() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

std::shared_ptr<CScanJob> ScanSession::Job() const {
  std::lock_guard lock(m_mutex);
  return m_job;
}

// The decision and the state move happen under one lock: after a first press turns kIdle into
// kAskingBeforeScan, a second press reads that state and gets kRefuse.
SessionAction ScanSession::Handle(SessionEvent event) {
  std::lock_guard lock(m_mutex);
  const SessionAction action = DecideSessionEvent(m_state, event);
  LogLine(LOG_INFO, "ScanSession: %s while %s means %s", EventName(event), SessionStateName(m_state),
          ActionName(action));
  // Of all the actions, only kStartJob and a cancel's kCancelBatch change anything here; the rest
  // are only returned to the caller.
  if (action == A::kStartJob) m_state = S::kAskingBeforeScan;
  // Only an explicit cancel stops the batch here, because kExit also maps to kCancelBatch while
  // scanning. Without a cancel flow to begin, the state stays kScanning.
  if (action == A::kCancelBatch && event == SessionEvent::kCancel && m_job != nullptr) {
    m_job->CancelBatch();
    if (HoldsPagesToKeep(*m_job) && m_job->BeginCancelFlow()) {
      m_job->Deferred().SetCancelPending(true);
      m_state = S::kCancelPending;
    }
  }
  return action;
}

void ScanSession::BatchStarting(const std::shared_ptr<CScanJob>& job) {
  std::lock_guard lock(m_mutex);
  // Ignored unless the session was asking before a scan, so an answer that comes after the state
  // moved on does nothing.
  if (m_state != S::kAskingBeforeScan) return;
  m_job = job;
  m_state = job != nullptr ? S::kScanning : S::kIdle;
}

bool ScanSession::AskingToContinue(const std::shared_ptr<CScanJob>& job) {
  std::lock_guard lock(m_mutex);
  // Fails for a job other than the held one, or when the state has moved on to kCancelPending or
  // kEnding.
  if (m_job != job || m_state != S::kScanning) return false;
  m_state = S::kAskingToContinue;
  return true;
}

void ScanSession::ContinueAnswered(const std::shared_ptr<CScanJob>& job) {
  std::lock_guard lock(m_mutex);
  if (m_job == job && m_state == S::kAskingToContinue) m_state = S::kAskingBeforeScan;
}

void ScanSession::Ending(const std::shared_ptr<CScanJob>& job) {
  std::lock_guard lock(m_mutex);
  // Moves from any state except kCancelPending, so a pending keep-or-discard question is not
  // overtaken by the output step.
  if (m_job == job && m_state != S::kCancelPending) m_state = S::kEnding;
}

bool ScanSession::JobEnded(const std::shared_ptr<CScanJob>& job) {
  std::lock_guard lock(m_mutex);
  // The end of a job the session no longer holds leaves the current state and job untouched.
  if (m_job != job) return false;
  m_job.reset();
  m_state = S::kIdle;
  return true;
}
