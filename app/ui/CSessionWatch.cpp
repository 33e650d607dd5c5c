/*
 * Creates and runs the watcher of this process's own logind session. Create hands out what the
 * test factory makes, or else a plain CSessionWatch. Register reads the session id and its state,
 * then opens an sd-login monitor whose descriptor a QSocketNotifier watches on the event loop.
 * OnSessionsChanged rereads the state and passes only real flips to the handler. Unregister takes
 * that setup down.
 */
#include "CSessionWatch.h"

#include <systemd/sd-login.h>

#include <QSocketNotifier>
#include <cstdlib>
#include <utility>

namespace {

// A function-local static, so the factory exists on first use whatever the order of static
// initialisation.
CSessionWatch::Factory& CurrentFactory() {
  static CSessionWatch::Factory factory;
  return factory;
}

}  // namespace

CSessionWatch* CSessionWatch::Create(ChangeHandler onChange, QObject* parent) {
  // An empty std::function tests false, so with no factory set the real watcher is made.
  if (const Factory& factory = CurrentFactory()) return factory(std::move(onChange), parent);
  return new CSessionWatch(std::move(onChange), parent);
}

void CSessionWatch::SetFactory(Factory factory) { CurrentFactory() = std::move(factory); }

CSessionWatch::CSessionWatch(ChangeHandler onChange, QObject* parent)
    : QObject(parent), m_onChange(std::move(onChange)) {}

// The qualified call runs this class's Unregister, not a derived one.
CSessionWatch::~CSessionWatch() { CSessionWatch::Unregister(); }

bool CSessionWatch::Register() {
  // A second Register keeps the first monitor and reports success.
  if (m_pMonitor != nullptr) return true;
  char* session = nullptr;
  // A pid of 0 asks for the calling process's session.
  if (sd_pid_get_session(0, &session) < 0) return false;
  m_strSession = session;
  std::free(session);
  sd_login_monitor* monitor = nullptr;
  if (sd_login_monitor_new("session", &monitor) < 0) return false;
  const int fd = sd_login_monitor_get_fd(monitor);
  if (fd < 0) {
    sd_login_monitor_unref(monitor);
    return false;
  }
  // The state is read here, so the first wake-up is compared with the state at registration.
  m_pMonitor = monitor;
  m_bActive = sd_session_is_active(m_strSession.c_str()) > 0;
  m_pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(m_pNotifier, &QSocketNotifier::activated, this, &CSessionWatch::OnSessionsChanged);
  return true;
}

bool CSessionWatch::Unregister() {
  if (m_pMonitor == nullptr) return false;
  // The notifier watches the monitor's descriptor, so it goes before the monitor is released.
  delete std::exchange(m_pNotifier, nullptr);
  sd_login_monitor_unref(std::exchange(m_pMonitor, nullptr));
  return true;
}

// The monitor wakes for any session's change; only a change of this one's state is reported.
void CSessionWatch::OnSessionsChanged() {
  // Flushing clears the descriptor's readiness; without it the notifier would fire again at once.
  sd_login_monitor_flush(m_pMonitor);
  const bool bActive = sd_session_is_active(m_strSession.c_str()) > 0;
  if (bActive == m_bActive) return;
  m_bActive = bActive;
  Report(bActive);
}

void CSessionWatch::Report(bool bActive) { m_onChange(bActive ? WTS_CONSOLE_CONNECT : WTS_CONSOLE_DISCONNECT); }
