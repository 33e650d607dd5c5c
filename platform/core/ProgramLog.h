// The program's log: every line goes to the log function that start-up binds (the hardware
// layer's) and is skipped while none is bound. Every layer above the platform logs through it.
// The function is bound once at start-up, before the program starts a thread of its own, and
// only read afterwards.
#pragma once

#include "Fenrowe.h"

extern LogCallback g_pfnLog;

// Writes one printf-style line at level (LOG_TRACE .. LOG_FATAL) when the function is bound.
template <typename... Args>
void LogLine(int level, const char* format, Args... args) {
  if (LogCallback log = g_pfnLog; log != nullptr) {
    log(level, format, args...);
  }
}
