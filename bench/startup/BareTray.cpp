// The yardstick of the start-up bench: a bare Qt 6 tray program. It shows one tray icon made
// from the given PNG file and prints "ready" once its event loop runs; SIGTERM ends it.
//   bench_bare_tray <icon.png>
#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QSystemTrayIcon tray(QIcon(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString()));
  tray.show();
  QTimer::singleShot(0, [] {
    std::puts("ready");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
