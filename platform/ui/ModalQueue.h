// Modal questions that take turns: a question asked while an earlier one of the same queue is
// open waits until that one is answered, then opens. Callable from any thread, as RunModal.
// A waiting question whose asker was released meanwhile (EndModals) never opens.
#pragma once

#include "UiThread.h"

#include <deque>
#include <functional>

class CModalQueue {
 public:
  // As RunModal, exitAnswer included.
  int Run(const std::function<void(ModalAnswer answer)>& open, int exitAnswer = IDCANCEL);
  // Whether a question of this queue is open (UI thread only).
  bool IsBusy() const { return m_busy; }

 private:
  void Start(const std::function<void(ModalAnswer)>& open, const ModalAnswer& answer);
  void HandOver();

  // Touched on the UI thread only.
  bool m_busy = false;
  std::deque<std::function<void()>> m_waiting;
};
