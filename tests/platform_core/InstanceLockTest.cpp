/*
 * Tests InstanceLockFolder, which chooses where an instance lock may lie, and CInstanceLock, which
 * takes it there. Each case builds folders inside a TempDir: a fake runtime root holding a folder
 * named by the effective uid, and a state folder path used as the fallback. The expected answer is
 * the runtime folder, the state folder, or an empty string when neither can be the user's own
 * private folder. Lock tests check that one holder per name and folder wins, and that failing to
 * lock is reported apart from another holder.
 */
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
  // make shapes the runtime folder; used tells whether that folder or the fallback is expected.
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
    // The root is 0755 in every case, so only the per-user entry varies.
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    // The per-user folder is named by the effective uid, e.g. run-user/1000 for uid 1000.
    const std::string runtime = root + "/" + std::to_string(::geteuid());
    c.make(runtime, dir.File("elsewhere"));
    // A symlink is refused even when it points to a private folder the user owns.
    EXPECT_EQ(InstanceLockFolder(dir.File("fallback"), root), c.used ? runtime : dir.File("fallback"));
  }
}

// Without a runtime folder the lock lies in the user's state folder, made when missing; one
// that cannot be the user's private folder gives no folder at all, never a shared one.
TEST(InstanceLock, FallsBackToAPrivateStateFolderOrToNone) {
  struct Case {
    const char* name;
    std::function<void(const std::string& state)> make;
    bool used;
  };
  const Case cases[] = {
      {"missing, with its parents", [](const std::string&) {}, true},
      {"own private folder", [](const std::string& s) { std::filesystem::create_directories(s); }, true},
      {"writable by the group",
       [](const std::string& s) {
         std::filesystem::create_directories(s);
         ::chmod(s.c_str(), 0770);
       },
       false},
      {"a plain file", [](const std::string& s) {
         std::filesystem::create_directories(std::filesystem::path(s).parent_path());
         std::ofstream(s) << "x";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string state = dir.File("home/.local/state/quillon");
    c.make(state);
    // The runtime root given does not exist, so only the state folder can be chosen.
    EXPECT_EQ(InstanceLockFolder(state, dir.File("no-run-user")), c.used ? state : "");
    // A state folder created by InstanceLockFolder must be private to the user, mode 0700.
    if (std::string(c.name).starts_with("missing")) {
      struct stat st {};
      ASSERT_EQ(::stat(state.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
  // An empty or relative state path gives no folder.
  EXPECT_EQ(InstanceLockFolder("", "/nonexistent"), "");
  EXPECT_EQ(InstanceLockFolder("relative/state", "/nonexistent"), "");
}

TEST(InstanceLock, AnotherUsersFolderIsNotUsed) {
  // Handing a folder to another uid with chown needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  TempDir dir;
  const std::string runtime = dir.File(std::to_string(::geteuid()));
  const std::string state = dir.File("state");
  for (const std::string& folder : {runtime, state}) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
  // The runtime folder is named by the uid under dir, so both candidates exist but belong to
  // another user, and neither is used.
  EXPECT_EQ(InstanceLockFolder(state, dir.path().string()), "");
}

TEST(InstanceLock, OneHolderAtATimeInTheSameFolder) {
  using Result = CInstanceLock::Result;
  TempDir dir;
  CInstanceLock first("app");
  CInstanceLock second("app");
  CInstanceLock other("other");
  ASSERT_EQ(first.TryAcquire(dir.path().string()), Result::kAcquired);
  // Acquiring again through the same object still reports kAcquired.
  EXPECT_EQ(first.TryAcquire(dir.path().string()), Result::kAcquired);
  EXPECT_EQ(first.Path(), dir.File("app.lock"));
  // The trailing slash still leads to the same app.lock, so the second holder is refused.
  EXPECT_EQ(second.TryAcquire(dir.path().string() + "/"), Result::kHeldElsewhere);
  // A different name gives a different lock file in the same folder, so it does not conflict.
  EXPECT_EQ(other.TryAcquire(dir.path().string()), Result::kAcquired);
  first.Release();
  EXPECT_EQ(second.TryAcquire(dir.path().string()), Result::kAcquired);
}

// Not being able to lock says nothing about another instance: it is told apart, with the
// system's reason.
TEST(InstanceLock, NoFolderOrALinkAtTheLockCannotLock) {
  using Result = CInstanceLock::Result;
  TempDir dir;
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), dir.File("app.lock").c_str()), 0);
  CInstanceLock lock("app");
  // An empty folder cannot hold a lock; the result is kCannotLock with a reason in Error, not
  // kHeldElsewhere.
  EXPECT_EQ(lock.TryAcquire(""), Result::kCannotLock);
  EXPECT_FALSE(lock.Error().empty());
  // app.lock is a dangling symlink here, and following it is refused.
  EXPECT_EQ(lock.TryAcquire(dir.path().string()), Result::kCannotLock);
  EXPECT_FALSE(lock.Error().empty());
  // Nothing may be created at the symlink's target.
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
}

}  // namespace
