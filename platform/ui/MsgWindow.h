// Windows that receive posted messages and per-window timers.
//
// A window class of the program derives from its Qt base (QDialog, QWidget) and from CMsgWindow:
//
//   class CZvScanDlg : public QDialog, public CMsgWindow {
//     CZvScanDlg() : QDialog(nullptr), CMsgWindow(this) {}
//     LResult OnMessage(unsigned msg, WParam w, LParam l) override;
//     void OnTimer(unsigned id) override;
//   };
//
// Threads: PostMessage, SetTimer and KillTimer may be called from any thread. OnMessage and
// OnTimer always run on the thread that created the window (the UI thread), in the order posted.
// A message posted to a window that is already destroyed is dropped and PostMessage returns
// false; a WndHandle therefore stays safe to use after its window is gone, which a raw pointer
// would not. No exception crosses these calls.
#pragma once

#include "WinTypes.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

// Identifies a window the way a window handle does; 0 is no window.
struct WndHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(WndHandle a, WndHandle b) { return a.id == b.id; }
};

// Queues (msg, wParam, lParam) for the window's OnMessage; false when the window no longer exists.
bool PostMessage(WndHandle target, unsigned msg, WParam wParam, LParam lParam);
// Whether the window behind the handle still exists.
bool IsWindow(WndHandle target);

class CMsgWindow {
 public:
  explicit CMsgWindow(QWidget* window);
  virtual ~CMsgWindow();
  CMsgWindow(const CMsgWindow&) = delete;
  CMsgWindow& operator=(const CMsgWindow&) = delete;

  WndHandle Handle() const { return m_handle; }
  QWidget* Window() const { return m_window; }

  // Starts or restarts timer `id` with the period in milliseconds; OnTimer(id) follows each period
  // until KillTimer(id). From another thread the change is queued to the window's thread.
  bool SetTimer(unsigned id, unsigned milliseconds);
  bool KillTimer(unsigned id);
  // Whether timer `id` runs (window thread only).
  bool IsTimerRunning(unsigned id) const;

 protected:
  // Handles a posted message. The default closes the window on WM_CLOSE and ignores the rest.
  virtual LResult OnMessage(unsigned msg, WParam wParam, LParam lParam);
  virtual void OnTimer(unsigned id);

 private:
  class Receiver;
  friend class Receiver;
  void StartTimerHere(unsigned id, unsigned milliseconds);
  void StopTimerHere(unsigned id);

  QWidget* m_window;
  std::unique_ptr<Receiver> m_receiver;
  WndHandle m_handle;
};

// Runs `task` on the window's thread, queued after the messages already posted to it; false when
// the window no longer exists (the task is then dropped).
bool PostTask(WndHandle target, std::function<void()> task);
