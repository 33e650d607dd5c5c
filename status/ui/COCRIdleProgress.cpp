/*
 * Posts a made-up progress cycle to a window until Finish sets the flag under the mutex and wakes
 * the waiting Run.
 */
#include "COCRIdleProgress.h"

#include <chrono>

#include "COCRStatusDlg.h"
#include "WindowMessages.h"

void COCRIdleProgress::Run(WndHandle window, int periodMs) {
  PostMessage(window, WM_UI_NOTIFY, OCR_UPDATE_SHOW, 0);
  int value = 0;
  std::unique_lock lock(m_lock);
  // The predicate catches a Finish that came before the wait began, and it also ignores spurious
  // wakes.
  while (!m_finished.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return m_bDone; })) {
    PostMessage(window, WM_UI_NOTIFY, OCR_UPDATE_PROGRESS, value);
    value += 10;
    if (value > 100) value = 10;
  }
  PostMessage(window, WM_UI_NOTIFY, OCR_UPDATE_FINISH, 0);
}

void COCRIdleProgress::Finish() {
  std::lock_guard lock(m_lock);
  m_bDone = true;
  m_finished.notify_all();
}
