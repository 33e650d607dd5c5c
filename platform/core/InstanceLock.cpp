#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

bool IsPrivateFolderOfTheUser(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string InstanceLockFolder(const std::string& fallbackFolder, const std::string& runUserRoot) {
  const std::string runtime = runUserRoot + "/" + std::to_string(::geteuid());
  return IsPrivateFolderOfTheUser(runtime) ? runtime : fallbackFolder;
}

CInstanceLock::CInstanceLock(std::string name) : m_strName(std::move(name)) {}

CInstanceLock::~CInstanceLock() { Release(); }

bool CInstanceLock::TryAcquire(const std::string& folder) {
  if (m_fd >= 0) return true;
  if (folder.empty()) return false;
  m_strPath = folder + (folder.back() == '/' ? "" : "/") + m_strName + ".lock";
  const int fd = ::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

void CInstanceLock::Release() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
}
