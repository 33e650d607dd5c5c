/*
 * Runs the fenrowe-ctl tool as a child process against the scanner library loaded in this process,
 * and checks that each command changes what the library reports. Start loads the library, opens
 * the DS-360 model and registers the recording callbacks. Tool runs one command and checks its
 * exit status: 0 when done, 1 when refused or failed, 2 when no command is given. The unplug test
 * holds a batch at its first page through a file hook and a shared flag, so the unplug lands while
 * pages are still coming.
 */
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "FenroweLibrary.h"
#include "ImageFiles.h"
#include "MissingTool.h"

namespace fs = std::filesystem;

namespace {
// Set by the test body and read by the file hook that the library calls; atomic because the two
// may run on different threads.
std::atomic<bool> g_unplugged{false};

// Holds the batch at its first page until the test has pulled the plug.
void WaitForUnplug() {
  // Bounded at 3000 × 10 ms, about 30 s, so a batch whose test never sets the flag still ends.
  for (int i = 0; i < 3000 && !g_unplugged.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class ControlToolTest : public FenroweTest {
 protected:
  // Load must come first because it fills the api pointers that the other two calls use.
  void Start() {
    Load();
    ASSERT_EQ(InitWith({"DS-360"}), 0);
    RegisterScanCallbacks();
  }

  // The output holds stdout and stderr together, since RunTool sends both to one file. A status of
  // -1 means the tool could not be started or did not exit normally.
  std::string Tool(const std::vector<std::string>& arguments, int expectedStatus) {
    int status = -1;
    const std::string output = RunTool(arguments, status);
    EXPECT_EQ(status, expectedStatus) << output;
    return output;
  }
};
}  // namespace

TEST_F(ControlToolTest, HelpNamesEveryCommand) {
  const std::string help = Tool({"help"}, 0);
  for (const char* command : {"press N", "load FILE", "empty", "unplug", "plug", "scan", "cancel", "state"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
  Tool({}, 2);
}

TEST_F(ControlToolTest, WithoutARunningScannerTheToolSaysSo) {
  // Nothing was loaded, so no socket exists for the tool to reach.
  EXPECT_NE(Tool({"state"}, 1).find("no virtual scanner"), std::string::npos);
}

TEST_F(ControlToolTest, AButtonPressIsReportedOnce) {
  Start();
  struct stat info {};
  // SetUp points XDG_RUNTIME_DIR at run, so the socket is made there, and it must be readable and
  // writable by its owner only.
  ASSERT_EQ(stat((m_folder + "/run/fenrowe.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const int expected[] = {HLD_BUTTON_1, HLD_BUTTON_2, HLD_BUTTON_3, HLD_BUTTON_4};
  for (int button = 1; button <= 4; ++button) {
    Tool({"press", std::to_string(button)}, 0);
    int status = -1;
    ASSERT_EQ(api.GetButtonStatus(&status), 0);
    EXPECT_EQ(status, expected[button - 1]);
    // A press is handed out once: the second read after the same press gives no button.
    ASSERT_EQ(api.GetButtonStatus(&status), 0);
    EXPECT_EQ(status, HLD_BUTTON_NONE);
  }
  // Only the whole argument as a number of a button counts.
  for (const char* refused : {"5", "0", "-1", "+1", "1abc", " 1", "1 ", "", "0x1", "4294967297"}) {
    SCOPED_TRACE(std::string("press '") + refused + "'");
    Tool({"press", refused}, 1);
    int status = -1;
    ASSERT_EQ(api.GetButtonStatus(&status), 0);
    EXPECT_EQ(status, HLD_BUTTON_NONE);
  }
  Tool({"press"}, 1);
  Tool({"jump"}, 1);
}

TEST_F(ControlToolTest, ScanAndCancelRequestsReachTheAutoScanCallback) {
  Start();
  Tool({"scan"}, 0);
  Tool({"cancel"}, 0);
  const auto events = CallbackLog::Instance().Events("autoscan");
  ASSERT_EQ(events.size(), 2u);
  // A scan request arrives as 0 and a cancel request as 1.
  EXPECT_EQ(events[0].value, 0);
  EXPECT_EQ(events[1].value, 1);
  // With no auto-scan callback set, the tool's scan is refused with a message that mentions a
  // direct scan.
  ASSERT_EQ(api.SetAutoScanCallBack(nullptr), 0);
  EXPECT_NE(Tool({"scan"}, 1).find("direct scan"), std::string::npos);
}

TEST_F(ControlToolTest, LoadAndEmptyTheFeeder) {
  Start();
  WritePng(m_folder + "/a page.png", 50, 70, 128);
  WritePng(m_folder + "/b.png", 50, 70, 128);
  { std::ofstream(m_folder + "/notes.txt") << "not an image"; }
  Tool({"load", m_folder + "/notes.txt"}, 1);
  EXPECT_TRUE(FeederFiles().empty());
  Tool({"load", m_folder + "/a page.png", m_folder + "/b.png"}, 0);
  // Pages are renamed to six-digit sequence numbers in the order they were given, keeping their
  // extension, so the name with a space doesn't survive.
  EXPECT_EQ(FeederFiles(), (std::vector<std::string>{"000001.png", "000002.png"}));
  EXPECT_NE(Tool({"state"}, 0).find("feeder: 2 pages"), std::string::npos);
  EXPECT_EQ(api.HavePaper(), 0);
  Tool({"empty"}, 0);
  EXPECT_TRUE(FeederFiles().empty());
  // An empty feeder makes HavePaper give -13, where a loaded one gives 0.
  EXPECT_EQ(api.HavePaper(), -13);
}

TEST_F(ControlToolTest, EachPageOfAPdfBecomesASheet) {
  struct stat info {};
  if (stat("/usr/bin/img2pdf", &info) != 0) SKIP_WITHOUT_TOOL("img2pdf not installed");
  Start();
  WritePng(m_folder + "/one.png", 100, 140, 60);
  WritePng(m_folder + "/two.png", 100, 140, 200);
  const std::string command =
      "/usr/bin/img2pdf " + m_folder + "/one.png " + m_folder + "/two.png -o " + m_folder + "/two-pages.pdf";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Tool({"load", m_folder + "/two-pages.pdf"}, 0);
  // A two-page PDF stays one file in the feeder, and its name carries the page range 0-1 after the
  // sequence number.
  EXPECT_EQ(FeederFiles(), (std::vector<std::string>{"000001.p0-1.pdf"}));
}

TEST_F(ControlToolTest, UnplugDuringABatchEndsItAndPlugBringsTheScannerBack) {
  Start();
  // Forty pages keep the batch running well past the unplug.
  for (int i = 0; i < 40; ++i) WritePng(m_feeder + "/sheet" + std::to_string(100 + i) + ".png", 200, 283, 128);
  ScanParam param{};
  const double corners[8] = {0, 0, 8.27, 0, 8.27, 11.69, 0, 11.69};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
  param.nResolution = 300;
  ASSERT_EQ(api.SetImageParam(&param, 1), 0);
  // The hook holds the batch at the first file callback until the flag is set.
  CallbackLog::Instance().SetFileHook(WaitForUnplug);
  ASSERT_EQ(api.Scan(), 0);
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("file"));
  Tool({"unplug"}, 0);
  // The flag is set only after the tool has returned, so the unplug happens while the batch is
  // held.
  g_unplugged = true;
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("end"));
  // The batch ends as failed, and exactly one device event says the scanner was removed.
  EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 0);
  ASSERT_EQ(CallbackLog::Instance().Events("device").size(), 1u);
  EXPECT_EQ(CallbackLog::Instance().Events("device")[0].value, 1);
  int status = -1;
  EXPECT_NE(api.GetButtonStatus(&status), 0);
  EXPECT_NE(api.Scan(), 0);
  EXPECT_NE(InitWith({"DS-360"}), 0);
  // While unplugged, the tool's press fails too.
  Tool({"press", "1"}, 1);
  Tool({"plug"}, 0);
  EXPECT_EQ(CallbackLog::Instance().Events("device").back().value, 0);
  EXPECT_EQ(InitWith({"DS-360"}), 0);
  EXPECT_EQ(api.HavePaper(), 0);
}
