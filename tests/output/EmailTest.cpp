/*
 * Sends scanned pages through the hardware layer's mail function to a local SMTP server and
 * compares what arrives with the files that were written. The fixture starts aiosmtpd as a child
 * process on a free loopback port. It copies the installed HLD folder into a test folder, adds an
 * ini there that points mail at that port, and loads the library from the copy. Each test converts
 * fixture images to one format, calls SendToEmail, and unpacks the Maildir with a Python script to
 * compare the attachments byte for byte. A separate test expects 0 from an unloaded hardware
 * layer.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CSaveType.h"
#include "ZvScan_HLDHelper.h"
#include "app/core/CHardwareLayerPort.h"
#include "OutputTestKit.h"
#include "TestFolder.h"
#include "MissingTool.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// Starts a program by absolute path with this process's environment and no shell, returning the
// child's pid, or -1 when posix_spawn fails. The arguments are taken by value because argv needs
// non-const pointers into their strings.
pid_t Start(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  return ::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

// True once something accepts a TCP connection on that loopback port.
bool Listening(int port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return ok;
}

// Binding to port 0 lets the system choose a free port, which is read back before the socket is
// closed.
int UnusedPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  return ntohs(address.sin_port);
}

// Writes every attachment of every message in the Maildir into a folder, one file per name.
const char kUnpackMail[] =
    "import mailbox, os, sys\n"
    "for message in mailbox.Maildir(sys.argv[1], create=False):\n"
    "    for part in message.walk():\n"
    "        if part.get_filename():\n"
    "            open(os.path.join(sys.argv[2], part.get_filename()), 'wb').write(part.get_payload(decode=True))\n";

// The real hardware layer in a program folder of the test's own, sending to a loopback SMTP
// server (aiosmtpd) that keeps what it receives in a Maildir.
class EmailDestination : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(std::string(QUILLON_DIST_DIR) + "/HLD/Fenrowe.so")) SKIP_WITHOUT_TOOL("Fenrowe.so not installed");
    if (!fs::exists("/usr/lib/python3/dist-packages/aiosmtpd")) SKIP_WITHOUT_TOOL("python3-aiosmtpd missing");
    const int port = UnusedPort();
    m_server = Start({"/usr/bin/python3", "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(port), "-c",
                      "aiosmtpd.handlers.Mailbox", folder.File("maildir")});
    // Waits up to 200 x 50 ms (about 10 s) for the server to listen, and stops early if the server
    // could not be spawned.
    for (int i = 0; i < 200 && m_server > 0 && !Listening(port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Listening(port));

    const fs::path hldFolder = folder.Path() / "HLD";
    fs::copy(std::string(QUILLON_DIST_DIR) + "/HLD", hldFolder, fs::copy_options::recursive);
    // Truncating replaces the copied ini, so the library logs into the test folder and mails
    // through the local server with TLS off.
    std::ofstream(hldFolder / "Fenrowe.ini", std::ios::trunc)
        << "[Log]\nFile = " << folder.File("Fenrowe.log") << "\n[Mail]\nSmtpUrl = smtp://127.0.0.1:" << port
        << "\nTls = none\nFrom = scanner@example.org\nTo = office@example.org\n";
    ::setenv("XDG_STATE_HOME", folder.File("state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
    ASSERT_TRUE(hld.GetDllLoader().LoadOnce((hldFolder / "Fenrowe.so").string()));
    fs::create_directory(folder.Path() / "pages");
  }

  // Stops the server and waits for it, so no child process outlives the test.
  void TearDown() override {
    if (m_server > 0) {
      ::kill(m_server, SIGTERM);
      ::waitpid(m_server, nullptr, 0);
    }
  }

  // The attachments of every mail received so far, keyed by file name.
  std::map<std::string, std::string> Received() {
    // The folder is emptied on every call; because files are written by name, a name repeated
    // across mails keeps only the last copy.
    const std::string unpacked = folder.File("unpacked");
    fs::remove_all(unpacked);
    fs::create_directory(unpacked);
    std::ofstream(folder.File("unpack.py")) << kUnpackMail;
    int status = -1;
    ::waitpid(Start({"/usr/bin/python3", folder.File("unpack.py"), folder.File("maildir"), unpacked}), &status, 0);
    EXPECT_EQ(status, 0);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(unpacked))
      files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
  }

  // Copies each fixture into pages as QL0.jpg, QL1.jpg and so on, builds a mail job for the given
  // format, converts the pages and stores the converted list in outputs, then returns
  // SendToEmail's result.
  int Send(const std::u16string& format, std::initializer_list<const char*> fixtures) {
    std::vector<std::u16string> pages;
    for (const char* name : fixtures)
      pages.push_back(U16(CopyFixture(name, folder.Path() / "pages", "QL" + std::to_string(pages.size()) + ".jpg")));
    job = JobBuilder().Folder(folder.File("Scans")).Template(u"mail").Format(format).Destination(kDestEmail).Build();
    options = MakeJobOptions(job, captions, 0, {});
    CSaveType output(context);
    output.m_vecScanFiles = pages;
    output.ConvertByFileFormat();
    outputs = output.m_vecScanFiles;
    return output.SendToEmail();
  }

  TestFolder folder;
  ZvScan_HLDHelper hld;
  CHardwareLayerPort hldPort{hld};
  TwoLanguageCaptions captions;
  RecordingShell shell;
  ButtonCfg job{};
  JobOptions options;
  // Members are built in declaration order, so job, options, hldPort and shell all exist before
  // context refers to them.
  OutputContext context{job, options, hldPort, shell, {}, std::string(QUILLON_DIST_DIR) + "/ReRuvevur2.so"};
  std::vector<std::u16string> outputs;
  pid_t m_server = -1;
};

TEST_F(EmailDestination, OnePdfArrivesAsTheOnlyAttachment) {
  // Two pages become one multi-page PDF, and the single attachment is named mail.pdf, after the
  // template.
  ASSERT_EQ(Send(u"Multi-page PDF", {"rgb.jpg", "grey.jpg"}), 1);
  ASSERT_EQ(outputs.size(), 1u);
  const auto received = Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.at("mail.pdf"), ReadWholeFile(U8(outputs[0])));
}

TEST_F(EmailDestination, ThreeTiffsArriveAsThreeAttachments) {
  // TIFF gives one file per page, and each file arrives as its own attachment.
  ASSERT_EQ(Send(u"TIFF", {"rgb.jpg", "grey.jpg", "cmyk.jpg"}), 1);
  ASSERT_EQ(outputs.size(), 3u);
  const auto received = Received();
  ASSERT_EQ(received.size(), 3u);
  for (const std::u16string& output : outputs)
    EXPECT_EQ(received.at(fs::path(U8(output)).filename().string()), ReadWholeFile(U8(output))) << U8(output);
}

// With the library not loaded, SendToEmail returns 0 and needs no server.
TEST(EmailBinding, WithoutTheHardwareLayerFunctionTheMailGivesZero) {
  ZvScan_HLDHelper unloaded;
  CHardwareLayerPort port{unloaded};
  RecordingShell shell;
  ButtonCfg job{};
  const JobOptions options;
  OutputContext bare{job, options, port, shell, {}};
  CSaveType out(bare);
  out.m_vecScanFiles = {u"/nowhere/QL0.jpg"};
  EXPECT_EQ(out.SendToEmail(), 0);
}

}  // namespace
