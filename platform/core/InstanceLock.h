// One instance of the program per user: a lock file held with flock, which the kernel frees
// when the process ends, however it ends. The lock lies where every instance of the user finds
// it whatever its environment says: /run/user/<uid> when that is the user's own private
// folder, else a folder of the user's that the caller names.
#pragma once

#include <string>

// The folder of the lock: runUserRoot + "/" + the user id when that is a directory (not a
// link) that the effective user owns and nobody else may write to, else fallbackFolder.
std::string InstanceLockFolder(const std::string& fallbackFolder, const std::string& runUserRoot = "/run/user");

class CInstanceLock {
 public:
  // name: one path component, the lock file's name without folder.
  explicit CInstanceLock(std::string name);
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // True when this process holds the lock now (taken here or before); false when another
  // process holds it. A lock file that cannot be opened (no folder given among them) counts as
  // held elsewhere.
  bool TryAcquire(const std::string& folder);
  void Release();
  // The lock file's path, "" until TryAcquire was called.
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strName;
  std::string m_strPath;
  int m_fd = -1;
};
