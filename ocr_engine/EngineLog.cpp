/*
 * Formats a printf-style message into one prefixed stderr line, cut at 1023 characters.
 */
#include "EngineLog.h"

#include <cstdarg>
#include <cstdio>

void EngineLog(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "ZvOCRSDK_Core: %s\n", line);
}
