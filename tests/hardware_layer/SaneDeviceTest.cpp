// The layer's SANE device through the library's functions, on the tests' own SANE backend:
// libsane's configuration and the backend's control files lie in the test's own folder.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FenroweLibrary.h"

namespace fs = std::filesystem;

namespace {

// Points libsane at a private configuration that names only the quillontest backend. It puts the
// backend's folder on the library path and tells the backend which folder to watch. Files touched
// there, such as unplugged or press-email, steer the backend, and a lock file there shows that the
// device is held.
class SaneDeviceTest : public FenroweTest {
 protected:
  void SetUp() override {
    FenroweTest::SetUp();
    m_device = m_folder + "/device";
    fs::create_directories(m_device);
    fs::create_directories(m_folder + "/sane.d");
    std::ofstream(m_folder + "/sane.d/dll.conf") << "quillontest\n";
    // No trailing colon: the system's /etc/sane.d is not read.
    setenv("SANE_CONFIG_DIR", (m_folder + "/sane.d").c_str(), 1);
    // Replaces LD_LIBRARY_PATH rather than extending it.
    setenv("LD_LIBRARY_PATH", QUILLON_TEST_SANE_BACKEND_DIR, 1);
    setenv("QUILLON_TEST_SANE_DIR", m_device.c_str(), 1);
  }

  void TearDown() override {
    FenroweTest::TearDown();
    // Unset after the base teardown, so later tests do not inherit them.
    for (const char* name : {"SANE_CONFIG_DIR", "LD_LIBRARY_PATH", "QUILLON_TEST_SANE_DIR"}) unsetenv(name);
  }

  void Touch(const std::string& name) { std::ofstream(m_device + "/" + name) << ""; }

  std::string ScannerName() {
    char16_t name[HLD_SCANNER_NAME_CHARS] = {};
    // Fills a buffer of HLD_SCANNER_NAME_CHARS; an empty string stands for failure.
    return api.GetCurScannerName(name) == 0 ? Narrow(name) : std::string();
  }

  // GetButtonStatus until it reports a press, as the program's poll does.
  int WaitForPress() {
    // Gives up after 60 seconds, polling every 20 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = HLD_BUTTON_NONE;
    while (status == HLD_BUTTON_NONE && std::chrono::steady_clock::now() < deadline) {
      api.GetButtonStatus(&status);
      if (status == HLD_BUTTON_NONE) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
  }

  std::string m_device;
};

// While unplugged exists, InitWith and GetScanSourceCount give -2. Removing the file brings a
// device event with value 0, and Init then succeeds with two sources, 600 dpi and a letter page of
// 8.5 by 11.
TEST_F(SaneDeviceTest, OnlyASaneModelWaitsForItsDeviceAndTheLayerOpensItWhenItComes) {
  Touch("unplugged");
  Load();
  RegisterScanCallbacks();
  EXPECT_EQ(InitWith({"SANE"}), -2);
  int count = -1;
  EXPECT_EQ(api.GetScanSourceCount(&count), -2);
  fs::remove(m_device + "/unplugged");
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("device"));
  EXPECT_EQ(CallbackLog::Instance().Events("device").front().value, 0);
  EXPECT_EQ(ScannerName(), "Quillon Test scanner");
  EXPECT_EQ(InitWith({"SANE"}), 0);
  ASSERT_EQ(api.GetScanSourceCount(&count), 0);
  EXPECT_EQ(count, 2);
  int dpi = 0;
  ASSERT_EQ(api.GetMaxResolution(&dpi), 0);
  EXPECT_EQ(dpi, 600);
  double x1 = -1, y1 = -1, x2 = 0, y2 = 0;
  ASSERT_EQ(api.GetPaperSize(0, &x1, &y1, &x2, &y2), 0);
  EXPECT_NEAR(x2, 8.5, 1e-6);
  EXPECT_NEAR(y2, 11.0, 1e-6);
  std::ifstream lock(m_device + "/lock");
  long holder = 0;
  EXPECT_TRUE(lock >> holder) << "the device is held while it is open";
}

TEST_F(SaneDeviceTest, TheVirtualScannerOpensAtOnceAndASensorPressReachesGetButtonStatusOnce) {
  Load();
  RegisterScanCallbacks();
  // Naming the virtual model first lets Init succeed at once, even before the device event
  // arrives.
  ASSERT_EQ(InitWith({"DS-360", "SANE"}), 0);
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("device"));
  EXPECT_EQ(ScannerName(), "Quillon Test scanner");
  Touch("press-email");
  EXPECT_EQ(WaitForPress(), HLD_BUTTON_3);
  int status = -1;
  ASSERT_EQ(api.GetButtonStatus(&status), 0);
  // The press was consumed by the first report, so the next call gives none.
  EXPECT_EQ(status, HLD_BUTTON_NONE) << "a press is reported once";
  // Naming only the virtual model closes the device for other programs.
  ASSERT_EQ(InitWith({"DS-360"}), 0);
  EXPECT_EQ(ScannerName(), "Fenrowe DS-360");
  // Closing the device removes its lock file.
  EXPECT_FALSE(fs::exists(m_device + "/lock"));
}

TEST_F(SaneDeviceTest, AnUnpluggedDeviceIsReportedGoneAndBackWithoutANewInit) {
  Load();
  RegisterScanCallbacks();
  ASSERT_EQ(InitWith({"SANE"}), -2);
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("device"));
  Touch("unplugged");
  const auto events = [] { return CallbackLog::Instance().Events("device").size(); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The first event reports the device present. Once the second event, for the unplug, arrives,
  // the file is removed so that a third event reports it back.
  while (events() < 3 && std::chrono::steady_clock::now() < deadline) {
    if (events() == 2) fs::remove(m_device + "/unplugged");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto device = CallbackLog::Instance().Events("device");
  ASSERT_EQ(device.size(), 3u);
  EXPECT_EQ(device[1].value, 1);
  EXPECT_EQ(device[2].value, 0);
  int count = -1;
  // Works without a new InitWith after the device returned.
  EXPECT_EQ(api.GetScanSourceCount(&count), 0);
}

}  // namespace
