/*
 * Chooses a per-user folder for the lock file and holds the single-instance lock as an open
 * descriptor with an exclusive flock. The lock lasts as long as that descriptor stays open, so
 * Release and the destructor end it by closing it.
 */
#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

bool IsPrivateFolderOfTheUser(const std::string& folder) {
  struct stat st {};
  // lstat does not follow a link, so a link in place of the folder fails the test. A folder that
  // group or others may write to also fails.
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Every missing level of folder, each with mode 0700.
void MakeFolders(const std::string& folder) {
  // Starting at index 1 skips the leading "/". For "/a/b" this makes "/a", then "/a/b", because
  // substr with npos takes the whole string. A level that already exists just makes mkdir fail.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

std::string InstanceLockFolder(const std::string& stateFolder, const std::string& runUserRoot) {
  const std::string runtime = runUserRoot + "/" + std::to_string(::geteuid());
  if (IsPrivateFolderOfTheUser(runtime)) return runtime;
  // An empty or relative state folder is refused.
  if (stateFolder.empty() || stateFolder[0] != '/') return {};
  MakeFolders(stateFolder);
  return IsPrivateFolderOfTheUser(stateFolder) ? stateFolder : std::string();
}

CInstanceLock::CInstanceLock(std::string name) : m_strName(std::move(name)) {}

CInstanceLock::~CInstanceLock() { Release(); }

CInstanceLock::Result CInstanceLock::TryAcquire(const std::string& folder) {
  // A repeated call while the lock is held returns at once without reopening the file.
  if (m_fd >= 0) return Result::kAcquired;
  if (folder.empty()) {
    m_strError = "no private folder of the user for the lock";
    return Result::kCannotLock;
  }
  m_strPath = folder + (folder.back() == '/' ? "" : "/") + m_strName + ".lock";
  // O_NOFOLLOW refuses a link in place of the lock file, and mode 0600 keeps the file to the user.
  const int fd = ::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    m_strError = std::strerror(errno);
    return Result::kCannotLock;
  }
  // LOCK_NB turns a lock that is already held into EWOULDBLOCK at once instead of waiting for it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Result::kHeldElsewhere;
    m_strError = std::strerror(error);
    return Result::kCannotLock;
  }
  m_fd = fd;
  return Result::kAcquired;
}

void CInstanceLock::Release() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
}
