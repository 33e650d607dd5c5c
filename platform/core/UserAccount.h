// The user the process runs as.
#pragma once

#include <string>

namespace user_account {

// Login name of the effective user from the user database; "" when it has no entry.
std::string LoginName();
// Home folder of the effective user: $HOME, else the user database's entry; "" when neither.
std::string HomeFolder();

}  // namespace user_account
