/*
 * Asks systemd-logind through sd-login whether a session is active on seat0. Each string that
 * sd-login allocates is released with free.
 */
#include "LoginSession.h"

#include <systemd/sd-login.h>

#include <cstdlib>
#include <memory>

namespace {

using Text = std::unique_ptr<char, decltype(&std::free)>;

}  // namespace

bool IsActiveConsoleSession(const std::string& session) {
  if (session.empty() || sd_session_is_active(session.c_str()) <= 0) return false;
  char* seat = nullptr;
  // A session without a seat fails here.
  if (sd_session_get_seat(session.c_str(), &seat) < 0) return false;
  const Text owned(seat, &std::free);
  return std::string(seat) == "seat0";
}

bool IsConsoleSession() {
  char* session = nullptr;
  // A pid of 0 means the calling process.
  if (sd_pid_get_session(0, &session) < 0) return false;
  const Text owned(session, &std::free);
  return IsActiveConsoleSession(session);
}
