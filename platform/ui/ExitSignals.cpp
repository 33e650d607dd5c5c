/*
 * Turns termination signals into a call on the UI thread through a socket pair used as a
 * self-pipe. The handler writes the signal number as one byte to one end. A socket notifier on the
 * other end drains every waiting byte and then runs onExit once.
 */
#include "ExitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void OnSignal(int signalNumber) {
  // errno is saved and restored because write inside a handler may change it under the interrupted
  // code.
  const int savedErrno = errno;
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] ssize_t written = ::write(g_signalFds[0], &byte, 1);
  errno = savedErrno;
}

bool CatchSignal(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(signalNumber, &action, nullptr) == 0;
}

}  // namespace

bool InstallExitSignalHandler(std::function<void()> onExit) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || g_signalFds[0] != -1) return false;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0) return false;
  auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [onExit = std::move(onExit)] {
    char bytes[16];
    while (::read(g_signalFds[1], bytes, sizeof bytes) > 0) {
    }
    onExit();
  });
  // A closed terminal (SIGHUP) ends the program as a request to end does.
  return CatchSignal(SIGTERM) && CatchSignal(SIGINT) && CatchSignal(SIGHUP);
}
