/*
 * Tests SendEmail against a real SMTP server on loopback: each test spawns python's aiosmtpd on a
 * free port, storing what it receives in a Maildir. A test writes the mail settings, loads the
 * library and sends files. It then runs a small Python script that parses the stored messages as a
 * mail reader does, and compares the script's output. Other tests check that bad input and a
 * password file others can read are refused, and that without SMTP the files go to a composer
 * program as separate arguments.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FenroweLibrary.h"
#include "MissingTool.h"

namespace fs = std::filesystem;
// Passed to posix_spawn so that the child inherits the test's environment.
extern char** environ;

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binding to port 0 lets the kernel choose an unused port, which getsockname reads back; once the
// socket is closed, the port stays free only until something else takes it.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// A connect succeeds only once something listens on the port, so this tells when the server is
// ready.
bool Accepts(int port) {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return ok;
}

// The vector is taken by value so the char pointers into its strings stay valid during the call.
// posix_spawn does not search PATH, so argv[0] must be a full path. The result is -1 when spawning
// fails.
pid_t Spawn(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  return posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

// A loopback SMTP server (aiosmtpd) that stores what it receives in a Maildir.
class SmtpServer {
 public:
  // Polls up to 200 times at 50 ms, about ten seconds, until the port accepts; it stops early if
  // the spawn failed.
  SmtpServer(const std::string& maildir) : m_port(FreePort()) {
    m_pid = Spawn({"/usr/bin/python3", "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(m_port), "-c",
                   "aiosmtpd.handlers.Mailbox", maildir});
    for (int i = 0; i < 200 && m_pid > 0 && !Accepts(m_port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~SmtpServer() {
    // waitpid after SIGTERM reaps the child, so no zombie is left between tests.
    if (m_pid > 0) kill(m_pid, SIGTERM), waitpid(m_pid, nullptr, 0);
  }
  // True only if the spawn succeeded and the server is actually listening.
  bool Running() const { return m_pid > 0 && Accepts(m_port); }
  int Port() const { return m_port; }

 private:
  int m_port;
  pid_t m_pid = -1;
};

// Saves each attachment of every message in the Maildir into `folder`, and prints the message
// as a mail reader takes it apart: the decoded subject, then each part's type, transfer
// encoding, disposition and file name, and the text of a text part.
const char kExtract[] =
    "import mailbox, sys, os\n"
    "from email.header import decode_header, make_header\n"
    "for message in mailbox.Maildir(sys.argv[1], create=False):\n"
    "    print('Subject:', str(make_header(decode_header(message['Subject']))))\n"
    "    print('MIME-Version:', message['MIME-Version'])\n"
    "    for part in message.walk():\n"
    "        name = part.get_filename()\n"
    "        print('Part:', part.get_content_type(), part['Content-Transfer-Encoding'],\n"
    "              part.get_content_disposition(), name)\n"
    "        if part.get_content_type() == 'text/plain' and not name:\n"
    "            print('Text:', part.get_content_charset(), repr(part.get_payload(decode=True)))\n"
    "        if name:\n"
    "            open(os.path.join(sys.argv[2], name), 'wb').write(part.get_payload(decode=True))\n";

// Prints the headers of every message in the Maildir that a reader relies on: the mailboxes
// as a mail reader splits them into name and address, decoded.
const char kHeaders[] =
    "import mailbox, sys, email.utils\n"
    "from email.header import decode_header, make_header\n"
    "for message in mailbox.Maildir(sys.argv[1], create=False):\n"
    "    for key in ('From', 'To'):\n"
    "        name, address = email.utils.parseaddr(message[key])\n"
    "        print(key + ': ' + str(make_header(decode_header(name))) + ' | ' + address)\n"
    "    for key in ('Message-ID', 'X-MailFrom', 'X-RcptTo'):\n"
    "        print(key + ': ' + message[key])\n"
    "    print('Date-Parsed: ' + str(email.utils.parsedate_to_datetime(message['Date']) is not None))\n";
}  // namespace

// The From and To lines are compared as a reader's parser splits them, with names decoded.
// X-MailFrom and X-RcptTo show the envelope addresses the server received.
TEST_F(FenroweTest, MailHeadersNameSenderAndRecipientAndCarryAnIdAndADate) {
  struct stat info {};
  // Skips the test when the aiosmtpd package is not installed.
  if (stat("/usr/lib/python3/dist-packages/aiosmtpd", &info) != 0) SKIP_WITHOUT_TOOL("python3-aiosmtpd missing");
  const std::string maildir = m_folder + "/maildir";
  SmtpServer server(maildir);
  ASSERT_TRUE(server.Running());
  WriteSettings({{"Mail.SmtpUrl", "smtp://127.0.0.1:" + std::to_string(server.Port())},
                 {"Mail.Tls", "none"},
                 {"Mail.From", "Quillon Scanner <scanner@example.org>"},
                 {"Mail.To", "\"Desk, Front\" <office@example.org>"}});
  Load();
  const std::string page = m_folder + "/page.pdf";
  { std::ofstream(page, std::ios::binary) << "%PDF-1.4 not really"; }
  // An empty recipient means the configured Mail.To is used; 0 is success.
  ASSERT_EQ(api.SendEmail(u"", U16(page).c_str()), 0);
  // The program may name the recipient itself, in the same forms.
  ASSERT_EQ(api.SendEmail(u"B\u00fcro <buero@example.org>", U16(page).c_str()), 0);
  // The missing '>' makes the recipient unparseable, so the result is negative and no third
  // message arrives; the id count below relies on this.
  EXPECT_LT(api.SendEmail(u"B\u00fcro <buero@example.org", U16(page).c_str()), 0);
  { std::ofstream(m_folder + "/headers.py") << kHeaders; }
  const std::string output = m_folder + "/headers.txt";
  // std::system gives 0 only if the script ran and exited 0; its output goes into a file.
  ASSERT_EQ(std::system(("/usr/bin/python3 " + m_folder + "/headers.py " + maildir + " > " + output).c_str()), 0);
  const std::string headers = ReadAll(output);
  // The comma in "Desk, Front" survives because the name was quoted, and Büro comes back decoded
  // from its encoded word.
  for (const char* expected :
       {"From: Quillon Scanner | scanner@example.org\n", "To: Desk, Front | office@example.org\n",
        "To: B\xC3\xBCro | buero@example.org\n", "X-MailFrom: scanner@example.org\n", "X-RcptTo: office@example.org\n",
        "X-RcptTo: buero@example.org\n"}) {
    EXPECT_NE(headers.find(expected), std::string::npos) << expected << " in\n" << headers;
  }
  // Each message has an id of its own at the sender's domain, and a date a reader can parse.
  std::vector<std::string> ids;
  // Collects each Message-ID line; every one must lie at the sender's domain.
  for (std::size_t at = headers.find("Message-ID: <"); at != std::string::npos;
       at = headers.find("Message-ID: <", at + 1)) {
    ids.push_back(headers.substr(at, headers.find('\n', at) - at));
    EXPECT_NE(ids.back().find("@example.org>"), std::string::npos) << ids.back();
  }
  // Two sends succeeded, so exactly two messages, with different ids.
  ASSERT_EQ(ids.size(), 2u) << headers;
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(headers.find("Date-Parsed: False"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Date-Parsed: True"), std::string::npos) << headers;
}

TEST_F(FenroweTest, MailGoesThroughSmtpWithEveryFileAttached) {
  struct stat info {};
  if (stat("/usr/lib/python3/dist-packages/aiosmtpd", &info) != 0) SKIP_WITHOUT_TOOL("python3-aiosmtpd missing");
  const std::string maildir = m_folder + "/maildir";
  SmtpServer server(maildir);
  ASSERT_TRUE(server.Running());
  WriteSettings({{"Mail.SmtpUrl", "smtp://127.0.0.1:" + std::to_string(server.Port())},
                 {"Mail.Tls", "none"},
                 {"Mail.From", "scanner@example.org"},
                 {"Mail.To", "office@example.org"},
                 {"Mail.Subject", "Gescannte Dokumente f\xC3\xBCr das B\xC3\xBCro"}});
  Load();
  const std::string first = m_folder + "/page one.jpg";
  const std::string second = m_folder + "/page_2.pdf";
  // A non-ASCII name with quotes checks that the attachment name is encoded and read back whole.
  const std::string third = m_folder + "/B\xC3\xBCro \"Scan\".TIF";
  std::string binary;
  // Multiples of 7 truncated to a byte cover all 256 values, since 7 is odd; for example i = 37
  // gives 259, the byte 3.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>(i * 7);
  { std::ofstream(first, std::ios::binary) << binary; }
  { std::ofstream(second, std::ios::binary) << "%PDF-1.4 not really"; }
  { std::ofstream(third, std::ios::binary) << std::string(3, '\0'); }
  // Files are separated by ';'. The last path joins a UTF-8 folder name to a UTF-16 literal, so
  // its non-ASCII part arrives through the UTF-16 argument.
  const std::u16string list = U16(first + ";" + second + ";" + m_folder + "/") + u"B\u00fcro \"Scan\".TIF";
  ASSERT_EQ(api.SendEmail(u"", list.c_str()), 0);
  const std::string extracted = m_folder + "/extracted";
  fs::create_directories(extracted);
  { std::ofstream(m_folder + "/extract.py") << kExtract; }
  const std::string listing = m_folder + "/listing.txt";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + m_folder + "/extract.py " + maildir + " " + extracted + " > " + listing).c_str()), 0);
  EXPECT_EQ(ReadAll(extracted + "/page one.jpg"), binary);
  EXPECT_EQ(ReadAll(extracted + "/page_2.pdf"), "%PDF-1.4 not really");
  EXPECT_EQ(ReadAll(extracted + "/B\xC3\xBCro \"Scan\".TIF"), std::string(3, '\0'));
  // The message is multipart/mixed, with a 7bit text part counting three files. Each attachment is
  // base64, with its type taken from the extension; the uppercase .TIF still gives image/tiff. The
  // German subject comes back decoded.
  EXPECT_EQ(ReadAll(listing),
            "Subject: Gescannte Dokumente f\xC3\xBCr das B\xC3\xBCro\n"
            "MIME-Version: 1.0\n"
            "Part: multipart/mixed None None None\n"
            "Part: text/plain 7bit None None\n"
            "Text: utf-8 b'3 scanned file(s) attached.'\n"
            "Part: image/jpeg base64 attachment page one.jpg\n"
            "Part: application/pdf base64 attachment page_2.pdf\n"
            "Part: image/tiff base64 attachment B\xC3\xBCro \"Scan\".TIF\n");
}

// The password file is readable by its group, and port 1 has no listener.
TEST_F(FenroweTest, MailRefusesMissingFilesAndAPasswordFileOthersCanRead) {
  const std::string password = m_folder + "/password";
  { std::ofstream(password) << "secret-word\n"; }
  fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  WriteSettings({{"Mail.SmtpUrl", "smtp://127.0.0.1:1"},
                 {"Mail.From", "scanner@example.org"},
                 {"Mail.To", "office@example.org"},
                 {"Mail.User", "me"},
                 {"Mail.PasswordFile", password}});
  Load();
  const std::string page = m_folder + "/page.jpg";
  { std::ofstream(page) << "x"; }
  // A missing file and an empty list fail. The third call names a file that exists and must still
  // fail.
  EXPECT_LT(api.SendEmail(u"", U16(m_folder + "/missing.jpg").c_str()), 0);
  EXPECT_LT(api.SendEmail(u"", u""), 0);
  EXPECT_LT(api.SendEmail(u"", U16(page).c_str()), 0);
  // The password's text must never reach the log.
  EXPECT_EQ(ReadAll(m_folder + "/log/Fenrowe.log").find("secret-word"), std::string::npos);
}

TEST_F(FenroweTest, WithoutSmtpTheComposerGetsOneArgumentPerFile) {
  const std::string composer = m_folder + "/composer";
  const std::string record = m_folder + "/arguments.txt";
  { std::ofstream(composer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << "'\n"; }
  fs::permissions(composer, fs::perms::owner_all, fs::perm_options::replace);
  WriteSettings({{"Mail.Composer", composer}, {"Mail.To", "Front Desk <office@example.org>"}});
  Load();
  // The name holds a shell command substitution; if it ran through a shell, a pwned file would
  // appear.
  const std::string odd = m_folder + "/a $(touch pwned) page.jpg";
  const std::string plain = m_folder + "/b.jpg";
  { std::ofstream(odd) << "x"; }
  { std::ofstream(plain) << "y"; }
  ASSERT_EQ(api.SendEmail(u"", U16(odd + ";" + plain).c_str()), 0);
  const std::string arguments = ReadAll(record);
  // The composer gets the bare address, so that it can never be taken for more than one.
  EXPECT_NE(arguments.find("--attach\n" + odd + "\n--attach\n" + plain + "\noffice@example.org\n"), std::string::npos)
      << arguments;
  EXPECT_FALSE(fs::exists(m_folder + "/pwned"));
}
