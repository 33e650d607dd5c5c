#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// $XDG_RUNTIME_DIR belongs to the user alone; without it, /tmp with the user id in the name.
std::string LockFolderAndPrefix() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/";
  return "/tmp/" + std::to_string(getuid()) + "-";
}

}  // namespace

CInstanceLock::CInstanceLock(const std::string& name) : m_strPath(LockFolderAndPrefix() + name + ".lock") {}

CInstanceLock::~CInstanceLock() { Release(); }

bool CInstanceLock::TryAcquire() {
  if (m_fd >= 0) return true;
  const int fd = open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

void CInstanceLock::Release() {
  if (m_fd < 0) return;
  close(m_fd);
  m_fd = -1;
}
