// A tiny file system of the test's own: a tmpfs with a few blocks and inodes, mounted in a mount
// namespace of the test process alone (as root directly, otherwise inside a user namespace), so
// that nothing else on the machine sees it and it goes away with the process. Lets a test fill
// the disk, use up the inodes or make the folder read-only and watch what a save does then.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "MissingTool.h"

class SmallFileSystem {
 public:
  // blocks of 4 KB and inodes, the root folder taking one of them.
  SmallFileSystem(int blocks, int inodes) {
    if (!EnterPrivateMounts()) return;
    folder_ = dir_.File("small");
    ::mkdir(folder_.c_str(), 0700);
    const std::string options = "size=" + std::to_string(blocks * 4) + "k,nr_inodes=" + std::to_string(inodes) +
                                ",mode=0700,uid=" + std::to_string(::geteuid()) + ",gid=" + std::to_string(::getegid());
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_ = std::string("mount tmpfs: ") + std::strerror(errno);
      folder_.clear();
    }
  }
  ~SmallFileSystem() {
    if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return !folder_.empty(); }
  const std::string& Why() const { return why_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  const std::string& Folder() const { return folder_; }

  // Makes files of one byte until no inode is left.
  void UseUpInodes() {
    for (int n = 0;; ++n) {
      const int fd = ::open(File("inode" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) break;
      ::close(fd);
    }
  }
  // Grows one file until no block is left.
  void FillDisk() {
    const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
  }
  // Read-only even for root, which a folder's mode alone is not.
  bool MakeReadOnly() {
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  bool EnterPrivateMounts() {
    static std::string failure = Unshare();
    why_ = failure;
    return failure.empty();
  }

  static std::string Unshare() {
    if (::unshare(CLONE_NEWNS) != 0) {
      // Without the right to mount here, a user namespace gives it (one thread only).
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("private mounts: ") + std::strerror(errno);
    }
    return {};
  }

  TempDir dir_;
  std::string folder_;
  std::string why_;
};

// Skips the test, with the reason, where this process may not mount a file system.
#define REQUIRE_MOUNTED(fs) \
  if (!(fs).Mounted()) SKIP_WITHOUT_TOOL("no file system of the test's own: " << (fs).Why())
