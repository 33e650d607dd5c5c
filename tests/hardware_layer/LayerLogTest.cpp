/*
 * Checks that LayerLog stamps every line of a multi-line message separately. Each case writes one
 * message into a fresh log file through a variadic helper. It then reads the file back, requires
 * every line to match the time stamp and [INFO] pattern, and compares the text after the stamp
 * with the expected lines.
 */
#include "support/LayerLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// LayerLog::Write takes a va_list, so the arguments are packed here and va_end follows the call.
void Write(fenrowe::LayerLog& log, int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  log.Write(level, format, arguments);
  va_end(arguments);
}

struct LogCase {
  const char* text;
  std::vector<std::string> lines;
};

class LayerLogLines : public testing::TestWithParam<LogCase> {};

// No line of the file stands without its time stamp and level, whatever the text holds.
TEST_P(LayerLogLines, EveryLineOfATextIsStampedOnItsOwn) {
  // The process id keeps parallel runs apart, and removing the file first means only this run's
  // lines are read back.
  const fs::path path = fs::temp_directory_path() / ("layer-log-" + std::to_string(::getpid()) + ".log");
  fs::remove(path);
  {
    // The log lives only in this block, so it is destroyed before the file is read back.
    fenrowe::LayerLog log;
    ASSERT_TRUE(log.Open(path.string(), 1, 0));
    Write(log, LOG_INFO, "notice: %s", GetParam().text);
  }
  std::ifstream in(path);
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[INFO\] (.*))");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
    lines.push_back(match[1]);
  }
  fs::remove(path);
  EXPECT_EQ(lines, GetParam().lines);
}

// "\r\n" ends one line, a trailing newline adds no empty line, and an empty line in the middle
// stays as an empty stamped line.
INSTANTIATE_TEST_SUITE_P(
    Texts, LayerLogLines,
    testing::Values(LogCase{"Scan failed.", {"notice: Scan failed."}},
                    LogCase{"Scan failed.\nPages saved: 4", {"notice: Scan failed.", "Pages saved: 4"}},
                    LogCase{"Go on?\r\nOK or Cancel.\n", {"notice: Go on?", "OK or Cancel."}},
                    LogCase{"a\n\nb", {"notice: a", "", "b"}}));

}  // namespace
