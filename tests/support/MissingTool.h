// A test that cannot run because the machine lacks a tool or a right it needs (a CUPS scheduler,
// a mount of its own, a codec tool, an installed library). Outside CI it is skipped with the
// reason. Under CI (CI=true) scripts/setup has installed every tool, so the lack is a broken
// install step and the test fails instead of hiding it.
#pragma once

#include <cstdlib>
#include <string_view>

inline bool RunsUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// For GoogleTest; reason may chain with <<, as a test's message does.
#define SKIP_WITHOUT_TOOL(reason)                                                     \
  do {                                                                                \
    if (RunsUnderCi()) GTEST_FAIL() << "under CI nothing may be missing: " << reason; \
    GTEST_SKIP() << reason;                                                           \
  } while (false)

// For Qt Test; reason is a string literal.
#define QSKIP_WITHOUT_TOOL(reason)                                        \
  do {                                                                    \
    if (RunsUnderCi()) QFAIL("under CI nothing may be missing: " reason); \
    QSKIP(reason);                                                        \
  } while (false)
