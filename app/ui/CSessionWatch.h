// Tells the event panel when the desktop session becomes the active one on its seat or stops
// being it (the user switches to another session and back), from systemd-logind's state of the
// program's own session. It reads that state through sd-login and watches it through sd-login's
// monitor descriptor on the UI thread's event loop: no bus connection and no thread of its own,
// so where there is no logind session nothing is started at all. UI thread only.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QSocketNotifier;
struct sd_login_monitor;

// The codes the panel reacts to.
enum SessionChange : int { WTS_CONSOLE_CONNECT = 1, WTS_CONSOLE_DISCONNECT = 2 };

class CSessionWatch : public QObject {
  Q_OBJECT

 public:
  using ChangeHandler = std::function<void(int code)>;
  // Makes the watcher of a window; parent owns it.
  using Factory = std::function<CSessionWatch*(ChangeHandler onChange, QObject* parent)>;

  // The watcher that windows use: the one the factory set last makes, else the real one.
  static CSessionWatch* Create(ChangeHandler onChange, QObject* parent);
  // Tests put a fake in place; an empty factory brings the real watcher back.
  static void SetFactory(Factory factory);

  CSessionWatch(ChangeHandler onChange, QObject* parent);
  ~CSessionWatch() override;

  // Starts watching; false where there is no logind session of this process.
  virtual bool Register();
  // Stops watching; false when nothing was watched.
  virtual bool Unregister();

 protected:
  void Report(bool bActive);

 private:
  void OnSessionsChanged();

  ChangeHandler m_onChange;
  std::string m_strSession;
  sd_login_monitor* m_pMonitor = nullptr;
  QSocketNotifier* m_pNotifier = nullptr;
  bool m_bActive = false;
};
