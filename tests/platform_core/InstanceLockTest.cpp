#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "InstanceLock.h"
#include "TempDir.h"

namespace {

// The runtime folder under a fake /run/user, and whether the lock may lie in it.
TEST(InstanceLock, LiesInTheUsersOwnRuntimeFolderOnly) {
  struct Case {
    const char* name;
    std::function<void(const std::string& runtime, const std::string& elsewhere)> make;
    bool used;
  };
  const Case cases[] = {
      {"own private folder", [](const std::string& r, const std::string&) { ::mkdir(r.c_str(), 0700); }, true},
      {"own folder others can read", [](const std::string& r, const std::string&) { ::mkdir(r.c_str(), 0755); }, true},
      {"missing", [](const std::string&, const std::string&) {}, false},
      {"writable by everyone",
       [](const std::string& r, const std::string&) {
         ::mkdir(r.c_str(), 0700);
         ::chmod(r.c_str(), 0777);
       },
       false},
      {"a link to a folder of the user's",
       [](const std::string& r, const std::string& elsewhere) {
         ::mkdir(elsewhere.c_str(), 0700);
         ::symlink(elsewhere.c_str(), r.c_str());
       },
       false},
      {"a plain file", [](const std::string& r, const std::string&) { std::ofstream(r) << "x"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string root = dir.File("run-user");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const std::string runtime = root + "/" + std::to_string(::geteuid());
    c.make(runtime, dir.File("elsewhere"));
    EXPECT_EQ(InstanceLockFolder(dir.File("fallback"), root), c.used ? runtime : dir.File("fallback"));
  }
}

TEST(InstanceLock, AnotherUsersFolderIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  TempDir dir;
  const std::string runtime = dir.File(std::to_string(::geteuid()));
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
  EXPECT_EQ(InstanceLockFolder("/fallback", dir.path().string()), "/fallback");
}

TEST(InstanceLock, OneHolderAtATimeInTheSameFolder) {
  TempDir dir;
  CInstanceLock first("app");
  CInstanceLock second("app");
  CInstanceLock other("other");
  ASSERT_TRUE(first.TryAcquire(dir.path().string()));
  EXPECT_TRUE(first.TryAcquire(dir.path().string()));
  EXPECT_EQ(first.Path(), dir.File("app.lock"));
  EXPECT_FALSE(second.TryAcquire(dir.path().string() + "/"));
  EXPECT_TRUE(other.TryAcquire(dir.path().string()));
  first.Release();
  EXPECT_TRUE(second.TryAcquire(dir.path().string()));
}

TEST(InstanceLock, NoFolderOrALinkAtTheLockCountsAsHeld) {
  TempDir dir;
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), dir.File("app.lock").c_str()), 0);
  CInstanceLock lock("app");
  EXPECT_FALSE(lock.TryAcquire(""));
  EXPECT_FALSE(lock.TryAcquire(dir.path().string()));
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
}

}  // namespace
