// The user the process runs as.
#pragma once

#include <string>

namespace user_account {

// Login name of the effective user from the user database; "" when it has no entry.
std::string LoginName();
// Home folder of the effective user: $HOME, else the user database's entry; "" when neither.
std::string HomeFolder();

// Whether an account is one of the system's own rather than a person's: a user id below
// firstUserId (root included), or a login shell that refuses logins (nologin, false).
bool IsSystemAccount(unsigned uid, const std::string& shell, unsigned firstUserId);
// The first user id given to people: UID_MIN of /etc/login.defs, 1000 without one.
unsigned FirstUserId();

}  // namespace user_account

// Whether the process runs as a system account, as a service does.
bool IsServiceAccount();
