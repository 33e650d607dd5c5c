// SIGTERM, SIGINT and SIGHUP (the terminal closed) end the program the way its own Exit command
// does.
//
// The signal handler only writes one byte into a socket pair; the UI thread's event loop reads it
// and calls `onExit` there, where every window may be touched. Install once, on the UI thread,
// after the QApplication exists.
#pragma once

#include <functional>

bool InstallExitSignalHandler(std::function<void()> onExit);
