// A library file cut short would be mapped by the system all the same, and the first touch of
// its missing part would kill the program with SIGBUS: such files are refused before loading.
#include "platform/core/CDllLoader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(DamagedLibrary, ACutOrForeignFileIsRefusedWithAReason) {
  const std::string library = ReadFile(FAKE_OUTSIDE_PATH);
  ASSERT_GT(library.size(), 8192u);
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } cases[] = {
      {"cut inside its code", library.substr(0, 8192), "cut short"},
      {"cut after the program headers", library.substr(0, 1024), "cut short"},
      {"cut inside the ELF header", library.substr(0, 40), "not an ELF file"},
      {"empty", "", "not an ELF file"},
      {"text", "INPUT(libc.so.6)\n", "not an ELF file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CDllLoader loader;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loader.Load(dir.Write("ZvOCRSDK_Core.so", c.content)));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loader.HoldsModule());
    EXPECT_NE(loader.GetLastErrorText().find(c.reason), std::string::npos) << loader.GetLastErrorText();
  }
}

TEST(DamagedLibrary, AFolderIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("Fenrowe.so"));
  CDllLoader loader;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(loader.Load(dir.File("Fenrowe.so")));
  testing::internal::GetCapturedStdout();
  EXPECT_NE(loader.GetLastErrorText().find("not a regular file"), std::string::npos);
}

}  // namespace
