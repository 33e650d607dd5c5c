/*
 * Runs modal questions from any thread and hands their answers back. RunModal registers a
 * PendingAnswer in g_pending and opens the question on the UI thread through the open callback. It
 * then spins a local event loop (on the UI thread) or waits on the condition variable (elsewhere)
 * until Deliver marks the answer ready. ModalAnswer carries the shared PendingAnswer, plus an
 * optional follow-up, into the window's handler. EndModals answers every pending question with its
 * exitAnswer and refuses new ones.
 */
#include "UiThread.h"

#include "WindowMessages.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

// The answer of one modal question, shared between the asking thread and the UI thread.
struct PendingAnswer {
  std::mutex lock;
  std::condition_variable answered;
  bool ready = false;
  int result = 0;
  int exitAnswer = IDCANCEL;
  QPointer<QEventLoop> localLoop;
  QPointer<QWidget> window;  // UI thread only
};

namespace {

void Deliver(const std::shared_ptr<PendingAnswer>& pending, int result) {
  {
    std::lock_guard guard(pending->lock);
    // Only the first answer counts; a later one, such as a window closing after EndModals, is
    // ignored.
    if (pending->ready) return;
    pending->ready = true;
    pending->result = result;
  }
  pending->answered.notify_all();
  // Quitting the nested loop lets a UI-thread RunModal return; the QPointer is null once that loop
  // is gone.
  if (pending->localLoop) pending->localLoop->quit();
}

// Questions waiting for their answer, and whether the program has stopped asking.
std::mutex g_pendingLock;
std::set<std::shared_ptr<PendingAnswer>> g_pending;
bool g_modalsEnded = false;

std::shared_ptr<PendingAnswer> Register(int exitAnswer) {
  std::lock_guard guard(g_pendingLock);
  if (g_modalsEnded) return nullptr;
  auto pending = std::make_shared<PendingAnswer>();
  pending->exitAnswer = exitAnswer;
  g_pending.insert(pending);
  return pending;
}

int Unregister(const std::shared_ptr<PendingAnswer>& pending) {
  std::lock_guard guard(g_pendingLock);
  g_pending.erase(pending);
  return pending->result;
}

}  // namespace

void ModalAnswer::operator()(int result) const {
  if (m_pending) Deliver(m_pending, result);
  // The follow-up is cleared before it runs, so copies sharing m_after run it at most once.
  if (m_after && *m_after) std::exchange(*m_after, nullptr)();
}

ModalAnswer ModalAnswer::Then(std::function<void()> after) const {
  ModalAnswer chained(m_pending);
  chained.m_after = std::make_shared<std::function<void()>>(std::move(after));
  return chained;
}

// Only the UI thread sets an answer ready, so on it this cannot change behind the caller's back.
bool ModalAnswer::Awaited() const {
  if (!m_pending) return false;
  std::lock_guard guard(m_pending->lock);
  return !m_pending->ready;
}

void ModalAnswer::ShownIn(QWidget* window) const {
  if (m_pending) m_pending->window = window;
}

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void PostToUiThread(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void RunOnUiThread(const std::function<void()>& task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (IsUiThread()) {
    task();
    return;
  }
  QMetaObject::invokeMethod(app, task, Qt::BlockingQueuedConnection);
}

int RunModal(const std::function<void(ModalAnswer answer)>& open, int exitAnswer) {
  if (QCoreApplication::instance() == nullptr) return exitAnswer;
  std::shared_ptr<PendingAnswer> pending = Register(exitAnswer);
  if (!pending) return exitAnswer;
  ModalAnswer answer(pending);
  if (IsUiThread()) {
    QEventLoop loop;
    pending->localLoop = &loop;
    open(answer);
    // The loop is entered only if open did not answer at once; a quit() issued before exec would
    // be lost and the loop would wait forever.
    if (!pending->ready) loop.exec(QEventLoop::DialogExec);
    return Unregister(pending);
  }
  // The answer is captured by value, so the shared PendingAnswer lives until both the handler and
  // the asker are done with it.
  PostToUiThread([open, answer] { open(answer); });
  {
    std::unique_lock guard(pending->lock);
    // The predicate covers spurious wake-ups and an answer delivered before the wait began.
    pending->answered.wait(guard, [&] { return pending->ready; });
  }
  return Unregister(pending);
}

void EndModals() {
  std::set<std::shared_ptr<PendingAnswer>> open;
  {
    std::lock_guard guard(g_pendingLock);
    g_modalsEnded = true;
    // Copied under the lock and delivered outside it, because Deliver takes each answer's own lock
    // and quits loops.
    open = g_pending;
  }
  for (const std::shared_ptr<PendingAnswer>& pending : open) Deliver(pending, pending->exitAnswer);
  // The askers have their answers already: what the windows answer on closing is not taken.
  for (const std::shared_ptr<PendingAnswer>& pending : open) {
    auto* dialog = qobject_cast<QDialog*>(pending->window.data());
    if (dialog != nullptr && dialog->isVisible()) dialog->reject();
  }
}

void OpenOwnedDialog(QDialog* dialog, ModalAnswer answer) {
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
    answer(result);
    dialog->deleteLater();
  });
  dialog->setWindowModality(Qt::ApplicationModal);
  answer.ShownIn(dialog);
  dialog->show();
}

int ExecDialog(const std::function<QDialog*()>& make) {
  return RunModal([make](ModalAnswer answer) { OpenOwnedDialog(make(), answer); });
}
