// The process's peak resident memory, for tests that bound what a page may take.
#pragma once

#include <sys/resource.h>

// ThreadSanitizer keeps shadow memory of several times what the process touches, so under it a
// peak says nothing of what the code holds; tests check their bounds only in other builds.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryIsMeasured = false;
#else
inline constexpr bool kResidentMemoryIsMeasured = true;
#endif

inline long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
