// The layer's settings and model files are read only when they are regular files of bounded
// size: a FIFO in their place never waits for a writer, a huge file is refused unread, and a
// settings file that was refused is never rewritten from the nothing that was read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/LayerSettings.h"
#include "device/ModelFile.h"
#include "support/SmallFile.h"

namespace fenrowe {
namespace {

// Each test gets a fresh temporary folder, made by mkdtemp from a pattern and removed with all its
// contents afterwards.
class LayerFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "layer-files-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern holds the created
    // folder's name afterwards; the ASSERT stops the test if no folder could be made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string Path(const char* name) const { return (m_dir / name).string(); }
  // Makes a named pipe that only the owner may use; opening it for reading blocks until a writer
  // appears, which is the wait the readers must not fall into.
  std::string Fifo(const char* name) const {
    EXPECT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
    return Path(name);
  }
  // Written as binary so the bytes land unchanged; the temporary stream is closed at the end of
  // the statement, before the path is handed back.
  std::string Text(const char* name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  std::filesystem::path m_dir;
};

TEST_F(LayerFiles, OnlyARegularFileOfBoundedSizeIsRead) {
  struct Case {
    const char* name;
    std::string path;
    SmallFileResult result;
  };
  // The folder case uses the comma operator so that the directory exists before its path is taken;
  // the last case is one byte over kMaxSmallFileBytes.
  const Case cases[] = {
      {"a small file", Text("small.ini", "[Log]\nLevel = 2\n"), SmallFileResult::kRead},
      {"no file", Path("missing.ini"), SmallFileResult::kMissing},
      {"a FIFO", Fifo("fifo.ini"), SmallFileResult::kRefused},
      {"a folder", (std::filesystem::create_directory(Path("folder.ini")), Path("folder.ini")), SmallFileResult::kRefused},
      {"one byte too many", Text("huge.ini", std::string(kMaxSmallFileBytes + 1, '#')), SmallFileResult::kRefused},
  };
  for (const Case& c : cases) {
    const SmallFile file = ReadSmallFile(c.path);
    EXPECT_EQ(file.result, c.result) << c.name;
    // A problem text is expected exactly when the file was refused; a missing file is not a
    // problem.
    EXPECT_EQ(file.problem.empty(), c.result != SmallFileResult::kRefused) << c.name;
  }
}

TEST_F(LayerFiles, RefusedSettingsGiveTheDefaultsAndAreNeverRewritten) {
  // The long File value pushes the file past the limit, while its Level line would give 2 if the
  // file were read.
  const std::string huge = Text("Fenrowe.ini", "[Log]\nLevel = 2\nFile = " + std::string(kMaxSmallFileBytes, 'x') + "\n");
  for (const std::string& path : {Fifo("fifo.ini"), huge}) {
    LayerSettings settings = LayerSettings::Load(path);
    // 3 is the default passed in, so getting 3 shows that Level = 2 was never taken from the file.
    EXPECT_EQ(settings.GetNumber("Log", "Level", 3), 3) << path;
    EXPECT_NE(settings.Problem().find(path), std::string::npos) << settings.Problem();
    EXPECT_FALSE(settings.Append("Templates", "Template", "<####>")) << path;
  }
  // The huge file is still over the limit and the FIFO is still a FIFO, so neither was rewritten
  // or replaced.
  EXPECT_GT(std::filesystem::file_size(huge), kMaxSmallFileBytes);
  struct stat info {};
  ASSERT_EQ(::stat(Path("fifo.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(LayerFiles, AModelFileThatIsNoRegularFileSaysSo) {
  std::string error;
  EXPECT_FALSE(ModelFile::Read(Fifo("model.ini"), error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  // "# " plus kMaxSmallFileBytes bytes is two bytes over the limit.
  EXPECT_FALSE(ModelFile::Read(Text("big.ini", "# " + std::string(kMaxSmallFileBytes, 'x')), error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

}  // namespace
}  // namespace fenrowe
