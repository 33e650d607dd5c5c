// The engine's log: one line a message on standard error, marked with the library's name. The
// program that loads the engine keeps its own log; these lines explain a failed conversion.
#pragma once

void EngineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
