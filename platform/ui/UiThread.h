// Work handed to the UI thread from any thread.
//
// Widgets may only be created and used on the UI thread (the thread of the QApplication). Worker
// and callback threads hand work over with these calls. A blocking call made from the UI thread
// itself runs directly, since a queued call to oneself would wait for ever.
//
// Hazard: a thread blocked here waits for the UI thread's event loop. The UI thread must never
// wait for (join) such a thread while the answer is outstanding.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "WindowMessages.h"

bool IsUiThread();

// Queues `task` for the UI thread and returns at once.
void PostToUiThread(std::function<void()> task);

// Runs `task` on the UI thread and waits for it to finish (directly when already there).
void RunOnUiThread(const std::function<void()>& task);

template <class F>
auto CallOnUiThread(F&& f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if constexpr (std::is_void_v<R>) {
    RunOnUiThread(std::forward<F>(f));
  } else {
    std::optional<R> result;
    RunOnUiThread([&] { result.emplace(f()); });
    return std::move(*result);
  }
}

struct PendingAnswer;

// The way back to a thread that asked a modal question. Copies share one answer. UI thread only.
class ModalAnswer {
 public:
  ModalAnswer() = default;
  explicit ModalAnswer(std::shared_ptr<PendingAnswer> pending) : m_pending(std::move(pending)) {}

  // Delivers `result` to the asking thread; only the first delivery counts.
  void operator()(int result) const;
  // A copy that, when called, also runs `after` once, after delivering.
  ModalAnswer Then(std::function<void()> after) const;
  // Whether the asking thread still waits, so that whatever it lent to the question (texts,
  // a value to write back) is still alive.
  bool Awaited() const;
  // The window that shows the question, closed by EndModals.
  void ShownIn(QWidget* window) const;
  explicit operator bool() const { return m_pending != nullptr; }

 private:
  std::shared_ptr<PendingAnswer> m_pending;
  std::shared_ptr<std::function<void()>> m_after;
};

// A modal question: `open` runs on the UI thread, shows a window without blocking and arranges
// for `answer` to be called once, on the UI thread, when the window ends. RunModal returns that
// answer. On the UI thread it runs a local event loop meanwhile; on any other thread it blocks.
// `exitAnswer` is the question's answer when the program ends while it is open or before it
// opens: the answer that loses nothing.
int RunModal(const std::function<void(ModalAnswer answer)>& open, int exitAnswer = IDCANCEL);

// At program end, before joining the threads that may be waiting in RunModal: every open
// question is answered with its exit answer at once and its window closed, and every later one
// returns its exit answer without showing anything, so that no thread waits for a UI that is
// going away. UI thread only.
void EndModals();

// Shows `dialog` application-modal on the UI thread without blocking; when it ends, `answer`
// receives its result and the dialog is deleted.
void OpenOwnedDialog(QDialog* dialog, ModalAnswer answer);

// Creates the dialog with `make` on the UI thread, shows it application-modal and returns its
// result (QDialog::done's value); the dialog is deleted afterwards.
int ExecDialog(const std::function<QDialog*()>& make);
