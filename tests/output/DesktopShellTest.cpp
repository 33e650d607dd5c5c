/*
 * Tests CDesktopShell against real processes. StartProgram runs a shell script that writes each
 * argument it receives on its own line and then touches a marker file, so any splitting or
 * expansion of the arguments shows in the record. OpenFile runs with a PATH that holds only a test
 * folder, to check the log text when xdg-open is missing or cannot start. FileUrl is checked for
 * percent-escaping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "CDesktopShell.h"
#include "OutputTestKit.h"
#include "TestFolder.h"

namespace {

// Waits for the started program's record; a generous bound only keeps a broken start from
// hanging the test.
std::string WaitForFile(const std::string& path) {
  // Polls every 10 ms for the marker, at most 500 times (about 5 s). The record is read whether or
  // not the marker appeared, so a failed start shows up as a mismatch rather than a hang.
  for (int i = 0; i < 500 && !std::filesystem::exists(path + ".done"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ReadWholeFile(path);
}

TEST(DesktopShell, StartsTheProgramWithEachPathAsOneArgument) {
  TestFolder folder;
  const std::string record = folder.File("argv.txt");
  const std::string script = folder.File("record.sh");
  // The record's redirection closes before the marker is touched, so the marker means the record
  // is complete.
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << "'\ntouch '"
                        << record << ".done'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // A path with a space, a command substitution followed by a semicolon, and both kinds of quote:
  // each must arrive as one unchanged argument.
  const std::vector<std::u16string> arguments = {U16(folder.File("a page.pdf")), u"$(touch injected);x",
                                                 u"\"quoted\" 'single'"};
  CDesktopShell shell;
  ASSERT_TRUE(shell.StartProgram(U16(script), arguments));
  EXPECT_EQ(WaitForFile(record), folder.File("a page.pdf") + "\n$(touch injected);x\n\"quoted\" 'single'\n");
  // A file named injected would appear in the working directory only if a shell had expanded the
  // second argument.
  EXPECT_FALSE(std::filesystem::exists("injected"));
}

TEST(DesktopShell, AProgramThatCannotStartIsReported) {
  TestFolder folder;
  CDesktopShell shell;
  EXPECT_FALSE(shell.StartProgram(U16(folder.File("missing")), {}));
  EXPECT_FALSE(shell.StartProgram(u"no-such-program-anywhere", {}));
}

// A file that cannot be opened says why in the log: without the opener there is nothing the
// user could do about "failed" alone.
TEST(DesktopShell, AFailedOpenLogsItsReason) {
  struct Case {
    const char* opener;  // the script named xdg-open on PATH; null: none there
    const char* reason;
  };
  const Case cases[] = {
      {nullptr, "xdg-open is not on PATH (it comes with the package xdg-utils)"},
      {"#!/no/such/interpreter\n", "cannot be started: No such file or directory"},
  };
  // Each case sets PATH to the test folder alone; the saved value is put back after the loop.
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  for (const Case& c : cases) {
    const LogCapture log;
    TestFolder folder;
    if (c.opener != nullptr) {
      std::ofstream(folder.File("xdg-open")) << c.opener;
      std::filesystem::permissions(folder.File("xdg-open"), std::filesystem::perms::owner_all);
    }
    ::setenv("PATH", folder.Path().c_str(), 1);
    CDesktopShell().OpenFile(U16(folder.File("scan.pdf")));
    EXPECT_TRUE(LogCapture::Contains("open " + folder.File("scan.pdf") + " failed: ")) << c.reason;
    EXPECT_TRUE(LogCapture::Contains(c.reason)) << c.reason;
  }
  ::setenv("PATH", savedPath.c_str(), 1);
}

TEST(DesktopShell, FileUrlsEscapeEverythingButPlainCharacters) {
  // A space, '#' and '%' become %20, %23 and %25, while the slashes stay as they are.
  EXPECT_EQ(CDesktopShell::FileUrl("/home/u/My Scans/a#1%.pdf"), "file:///home/u/My%20Scans/a%231%25.pdf");
  // A multibyte UTF-8 sequence is escaped byte by byte, each byte as an uppercase %XX.
  EXPECT_EQ(CDesktopShell::FileUrl("/t/\xC3\xA9.jpg"), "file:///t/%C3%A9.jpg");
}

}  // namespace
