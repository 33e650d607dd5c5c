// The desktop session the process runs in, as systemd-logind keeps it (sd-login).
#pragma once

#include <string>

// Whether `session` is active on the machine's own seat (seat0): the console session, the one
// whose screen and keyboard the user in front of the machine has.
bool IsActiveConsoleSession(const std::string& session);
// Whether the process's own session is that one; false outside any session.
bool IsConsoleSession();
