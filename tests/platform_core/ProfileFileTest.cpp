// A language file is read as a stream of lines: its size alone never refuses it, and what it
// can cost stays bounded by what is kept of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProfileFile.h"
#include "TempDir.h"

namespace {

std::string ManyKeys(std::size_t bytes) {
  std::string text = "[ROOT]\nFirst=1\n";
  for (std::size_t n = 0; text.size() < bytes; ++n) text += "Key" + std::to_string(n) + "=value\n";
  return text + "Last=1\n";
}

TEST(ProfileFile, ReadsLargeFilesLineByLineAndTellsWhatItCouldNotRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
  const std::string longValue(5 << 20, 'x');
  const struct {
    const char* name;
    std::string path;
    CProfileFile::State state;
    bool firstFound;
    bool lastFound;
  } cases[] = {
      {"a file of comments", dir.Write("comments.ini", std::string(6 << 20, ';') + "\n[ROOT]\nFirst=1\nLast=1\n"),
       CProfileFile::State::kRead, true, true},
      {"a line of megabytes", dir.Write("line.ini", "\xEF\xBB\xBF[ROOT]\r\nFirst=" + longValue + "\r\nLast=1\r\n"),
       CProfileFile::State::kRead, true, true},
      {"more keys than are kept", dir.Write("keys.ini", ManyKeys(2 * kMaxProfileKeptBytes)),
       CProfileFile::State::kPartly, true, false},
      {"a FIFO", dir.File("fifo.ini"), CProfileFile::State::kRefused, false, false},
      {"no file", dir.File("missing.ini"), CProfileFile::State::kMissing, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CProfileFile file(c.path);
    EXPECT_EQ(file.GetState(), c.state);
    EXPECT_EQ(file.Find("root", "first").has_value(), c.firstFound);
    EXPECT_EQ(file.Find("ROOT", "Last").has_value(), c.lastFound);
  }
  // What a lookup's buffer can hold is kept of a long value.
  EXPECT_EQ(CProfileFile(dir.File("line.ini")).Find("ROOT", "First")->size(), kMaxProfileLineBytes - 6);
}

TEST(ProfileFile, AFileLargerThanIsEverReadIsRefusedUnread) {
  TempDir dir;
  const std::string path = dir.Write("sparse.ini", "[ROOT]\nFirst=1\n");
  std::filesystem::resize_file(path, kMaxProfileFileBytes + 1);
  const CProfileFile file(path);
  EXPECT_EQ(file.GetState(), CProfileFile::State::kRefused);
  EXPECT_FALSE(file.Find("ROOT", "First"));
}

}  // namespace
