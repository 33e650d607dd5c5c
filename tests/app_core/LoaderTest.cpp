/*
 * Tests CDllLoader against the test library built at FAKE_OUTSIDE_PATH and its variants. A failed
 * load prints one line, holds no module and keeps the error text. LoadOnce returns at once after a
 * success, whatever path it is given, but tries again after a failure. Reload frees the old module
 * and its cached addresses and takes the new load's result. Unload empties the module and the
 * cache but leaves IsLoaded set, and GetProc caches only names it found.
 */
#include "platform/core/CDllLoader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

using NameFn = const char* (*)();
// A path that cannot exist, so the load fails and the error text names the file.
const char* const kMissingPath = "/nonexistent/quillon/NoSuch.so";

TEST(DllLoader, FailedLoadWritesOneLineAndHoldsNothing) {
  CDllLoader loader;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(loader.Load(kMissingPath));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadLibrary failed\n");
  EXPECT_FALSE(loader.HoldsModule());
  EXPECT_FALSE(loader.IsLoaded());
  // The error text names the file it failed on.
  EXPECT_NE(loader.GetLastErrorText().find("NoSuch.so"), std::string::npos);
  EXPECT_EQ(loader.GetProc<NameFn>("FakeLastCall"), nullptr);
}

TEST(DllLoader, LoadOnceAnswersAtOnceWhateverThePath) {
  CDllLoader loader;
  // Once a load has succeeded, LoadOnce ignores its argument: even the missing path below succeeds
  // without printing anything.
  ASSERT_TRUE(loader.LoadOnce(FAKE_OUTSIDE_PATH));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(loader.LoadOnce(kMissingPath));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(loader.GetProc<NameFn>("FakeLastCall"), nullptr);
}

TEST(DllLoader, LoadOnceAfterAFailureTriesAgain) {
  CDllLoader loader;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(loader.LoadOnce(kMissingPath));
  // Read only to end the capture; the failure line is checked in the first test.
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(loader.LoadOnce(FAKE_OUTSIDE_PATH));
  EXPECT_TRUE(loader.IsLoaded());
}

TEST(DllLoader, ReloadFreesTheModuleAndTakesTheNewLoadsResult) {
  CDllLoader loader;
  ASSERT_TRUE(loader.Reload(FAKE_OUTSIDE_PATH));
  ASSERT_NE(loader.GetProc<NameFn>("FakeLastCall"), nullptr);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(loader.Reload(kMissingPath));
  // Read only to end the capture.
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loader.IsLoaded());
  EXPECT_FALSE(loader.HoldsModule());
  // The cached address went with the module.
  EXPECT_EQ(loader.GetProc<NameFn>("FakeLastCall"), nullptr);

  // Loading works again after a failed Reload, here from a different file.
  EXPECT_TRUE(loader.Reload(FAKE_OUTSIDE_OLD_PATH));
  EXPECT_NE(loader.GetProc<NameFn>("FakeLastCall"), nullptr);
}

TEST(DllLoader, ReloadSwitchesToTheOtherLibrarysAddresses) {
  CDllLoader loader;
  ASSERT_TRUE(loader.Reload(FAKE_OUTSIDE_PATH));
  ASSERT_NE(loader.GetProc<NameFn>("FakeLastCall"), nullptr);  // cached for the first library
  ASSERT_TRUE(loader.Reload(FAKE_OUTSIDE_NO_VERSION_PATH));
  const NameFn second = loader.GetProc<NameFn>("FakeLastCall");
  ASSERT_NE(second, nullptr);
  // The system may map the new library where the old one was, so the address alone can match:
  // it must lie in the new library.
  Dl_info info{};
  // dladdr returns 0 when the address lies in no loaded object, and otherwise names the file that
  // holds it.
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(second), &info), 0);
  EXPECT_STREQ(info.dli_fname, FAKE_OUTSIDE_NO_VERSION_PATH);
}

TEST(DllLoader, UnloadLeavesTheFlagAndEmptiesTheCache) {
  CDllLoader loader;
  // Unload on a loader that holds nothing still reports true.
  EXPECT_TRUE(loader.Unload());  // nothing held
  ASSERT_TRUE(loader.LoadOnce(FAKE_OUTSIDE_PATH));
  ASSERT_NE(loader.GetProc<NameFn>("FakeLastCall"), nullptr);
  EXPECT_TRUE(loader.Unload());
  // IsLoaded records that a load once succeeded and is not cleared by Unload, while HoldsModule
  // follows the handle.
  EXPECT_TRUE(loader.IsLoaded());
  EXPECT_FALSE(loader.HoldsModule());
  EXPECT_EQ(loader.GetProc<NameFn>("FakeLastCall"), nullptr);
}

TEST(DllLoader, LoadingTheSameLibraryTwiceNeedsOneUnload) {
  CDllLoader loader;
  ASSERT_TRUE(loader.Load(FAKE_OUTSIDE_PATH));
  // dlopen of a file that is already open returns the same handle with a higher count; the loader
  // still lets it go with one Unload.
  ASSERT_TRUE(loader.Load(FAKE_OUTSIDE_PATH));
  ASSERT_NE(loader.GetProc<NameFn>("FakeLastCall"), nullptr);
  EXPECT_TRUE(loader.Unload());
  EXPECT_FALSE(loader.HoldsModule());
}

TEST(DllLoader, NamesAreExactAndMissingOnesAreNotCached) {
  CDllLoader loader;
  ASSERT_TRUE(loader.LoadOnce(FAKE_OUTSIDE_PATH));
  // Lookup is case-sensitive.
  EXPECT_EQ(loader.GetProc<NameFn>("fakelastcall"), nullptr);
  EXPECT_EQ(loader.GetProc<NameFn>("AutoScan"), nullptr);
  // A second lookup still gives null, so the first miss left nothing behind in the cache.
  EXPECT_EQ(loader.GetProc<NameFn>("AutoScan"), nullptr);
  // With the export missing, Call returns its second argument, -7, instead of calling anything.
  EXPECT_EQ(loader.Call<int (*)()>("AutoScan", -7), -7);
}

}  // namespace
