// One instance of the program per user: a lock file in the user's runtime folder held with
// flock, which the kernel frees when the process ends, however it ends.
#pragma once

#include <string>

class CInstanceLock {
 public:
  // name: one path component, the lock file's name without folder.
  explicit CInstanceLock(const std::string& name);
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // True when this process holds the lock now (taken here or before); false when another
  // process holds it. A lock file that cannot be opened counts as held elsewhere.
  bool TryAcquire();
  void Release();
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
  int m_fd = -1;
};
