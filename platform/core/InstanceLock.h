// One instance of the program per user: a lock file held with flock, which the kernel frees
// when the process ends, however it ends. The lock lies where every instance of the user finds
// it whatever its environment says about runtime folders: /run/user/<uid> when that is the
// user's own folder, else a private folder of the user's own (its state folder), never in a
// program folder, of which one user may have several.
#pragma once

#include <string>

// The folder of the lock: runUserRoot + "/" + the user id when that is a directory (not a
// link) that the effective user owns and nobody else may write to, else stateFolder, made with
// mode 0700 when missing and used only when it passes the same test; "" when neither does.
std::string InstanceLockFolder(const std::string& stateFolder, const std::string& runUserRoot = "/run/user");

class CInstanceLock {
 public:
  enum class Result {
    kAcquired,      // this process holds the lock now (taken here or before)
    kHeldElsewhere, // another process holds it: an instance of the user runs
    kCannotLock,    // no folder, or the lock file cannot be opened or locked: nothing is known
  };

  // name: one path component, the lock file's name without folder.
  explicit CInstanceLock(std::string name);
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  Result TryAcquire(const std::string& folder);
  void Release();
  // The lock file's path, "" until TryAcquire was given a folder.
  const std::string& Path() const { return m_strPath; }
  // The system's reason when TryAcquire gave kCannotLock.
  const std::string& Error() const { return m_strError; }

 private:
  std::string m_strName;
  std::string m_strPath;
  std::string m_strError;
  int m_fd = -1;
};
