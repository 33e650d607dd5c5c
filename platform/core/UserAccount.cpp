/*
 * Reads the effective user's entry through getpwuid_r into a buffer that grows as needed. The
 * login name and home folder come from that entry, with $HOME taking precedence for the home
 * folder. An account counts as a system account by its uid, compared with UID_MIN from
 * /etc/login.defs, or by its login shell.
 */
#include "UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace user_account {
namespace {

// Looks up the effective user's entry; the buffer grows until the entry fits.
bool LookUpSelf(passwd& entry, std::vector<char>& buffer) {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when there is no fixed size, so 1024 is used as the start.
  buffer.resize(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  for (;;) {
    passwd* result = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result);
    // Doubling stops at 1 MiB; past that, ERANGE makes the lookup fail.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return rc == 0 && result != nullptr;
  }
}

}  // namespace

std::string LoginName() {
  passwd entry{};
  std::vector<char> buffer;
  if (!LookUpSelf(entry, buffer) || entry.pw_name == nullptr) {
    return {};
  }
  return entry.pw_name;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  passwd entry{};
  std::vector<char> buffer;
  if (!LookUpSelf(entry, buffer) || entry.pw_dir == nullptr) {
    return {};
  }
  return entry.pw_dir;
}

bool IsSystemAccount(unsigned uid, const std::string& shell, unsigned firstUserId) {
  // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole shell string is
  // used.
  const std::string program = shell.substr(shell.rfind('/') + 1);
  return uid < firstUserId || program == "nologin" || program == "false";
}

unsigned FirstUserId() {
  std::ifstream defs("/etc/login.defs");
  for (std::string line; std::getline(defs, line);) {
    std::istringstream words(line);
    std::string key;
    long value = 0;
    // The first UID_MIN line with a positive value wins; an unreadable file falls through to 1000.
    if (words >> key && key == "UID_MIN" && words >> value && value > 0) return static_cast<unsigned>(value);
  }
  return 1000;
}

}  // namespace user_account

bool IsServiceAccount() {
  passwd entry{};
  std::vector<char> buffer;
  // When the user has no entry, the process is not taken for a service account.
  if (!user_account::LookUpSelf(entry, buffer)) return false;
  return user_account::IsSystemAccount(entry.pw_uid, entry.pw_shell != nullptr ? entry.pw_shell : "",
                                       user_account::FirstUserId());
}
