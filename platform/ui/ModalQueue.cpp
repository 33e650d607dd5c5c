#include "ModalQueue.h"

int CModalQueue::Run(const std::function<void(ModalAnswer answer)>& open, int exitAnswer) {
  return RunModal(
      [this, open](ModalAnswer answer) {
        if (m_busy) {
          m_waiting.push_back([this, open, answer] { Start(open, answer); });
          return;
        }
        Start(open, answer);
      },
      exitAnswer);
}

void CModalQueue::Start(const std::function<void(ModalAnswer)>& open, const ModalAnswer& answer) {
  m_busy = true;
  if (!answer.Awaited()) {
    HandOver();
    return;
  }
  open(answer.Then([this] { HandOver(); }));
}

// The next question opens from the event loop, not from inside the closing window's own
// handlers; the queue stays busy meanwhile so that no newcomer overtakes it.
void CModalQueue::HandOver() {
  if (m_waiting.empty()) {
    m_busy = false;
    return;
  }
  std::function<void()> next = std::move(m_waiting.front());
  m_waiting.pop_front();
  PostToUiThread(std::move(next));
}
