// The control channel's server on its own, with real sockets and a handler that only notes
// what it was asked: slow, silent and many clients at once.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "control/ControlServer.h"

using namespace fenrowe;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// A bound on waiting for an answer that must come; a test that reaches it has failed.
constexpr int kPatienceMs = 10000;

class ControlServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/control-server-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
  }

  void TearDown() override {
    for (int fd : m_open) close(fd);
    m_server.reset();
    fs::remove_all(m_folder);
  }

  // By default the handler answers with the command at once.
  void Serve(std::chrono::milliseconds deadline, ControlServer::Handler handler = {}) {
    if (!handler) {
      handler = [](const control_protocol::Request& request) {
        return control_protocol::Reply{true, request.command + "\n"};
      };
    }
    m_server = std::make_unique<ControlServer>(std::move(handler), deadline);
    std::string error;
    ASSERT_TRUE(m_server->Start(error)) << error;
  }

  int Connect() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = m_folder + "/fenrowe.sock";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    m_open.push_back(fd);
    return fd;
  }

  static void Send(int fd, const std::string& text) {
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }

  // Reads until the server closes; `tick` runs whenever nothing came for a while. Empty with
  // `closed` false when the patience ran out.
  static std::string AnswerOf(int fd, bool& closed, const std::function<void()>& tick = {}) {
    std::string text;
    closed = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < giveUp) {
      pollfd watched{fd, POLLIN, 0};
      if (poll(&watched, 1, 50) == 0) {
        if (tick) tick();
        continue;
      }
      char buffer[512];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) {
        closed = true;
        return text;
      }
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

  // Still connected and told nothing: the server neither answered nor dropped it.
  static bool Waiting(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, 0) == 0;
  }

  std::string m_folder;
  std::unique_ptr<ControlServer> m_server;
  std::vector<int> m_open;
};
}  // namespace

TEST_F(ControlServerTest, IdleAndSlowClientsDoNotDelayAnother) {
  Serve(60s);
  std::vector<int> idle;
  for (int i = 0; i < 6; ++i) idle.push_back(Connect());
  const int slow = Connect();
  Send(slow, "pre");
  const int prompt = Connect();
  Send(prompt, "state\n\n");
  bool closed = false;
  EXPECT_EQ(AnswerOf(prompt, closed), "ok\nstate\n");
  EXPECT_TRUE(closed);
  for (int fd : idle) EXPECT_TRUE(Waiting(fd));
  EXPECT_TRUE(Waiting(slow));
  // The slow one finishes its request long after the others came, and is answered too.
  Send(slow, "ss\n\n");
  EXPECT_EQ(AnswerOf(slow, closed), "ok\npress\n");
  EXPECT_TRUE(closed);
}

TEST_F(ControlServerTest, AClientWithoutAWholeRequestInTimeIsLetGo) {
  struct Case {
    const char* what;
    bool trickles;  // keeps sending a byte now and then, never the end of the request
  };
  const Case cases[] = {{"silent", false}, {"trickling", true}};
  Serve(300ms);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The deadline runs from the server's accept, which comes after the connect.
    const auto start = std::chrono::steady_clock::now();
    const int fd = Connect();
    Send(fd, "press\n");
    bool closed = false;
    const std::string answer = AnswerOf(fd, closed, [&] {
      if (c.trickles) send(fd, "1", 1, MSG_NOSIGNAL);
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.rfind("error\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("in time"), std::string::npos) << answer;
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  }
  // The channel still serves.
  const int fd = Connect();
  Send(fd, "state\n\n");
  bool closed = false;
  EXPECT_EQ(AnswerOf(fd, closed), "ok\nstate\n");
}

TEST_F(ControlServerTest, ManyClientsAtOnceAreEachAnsweredOnce) {
  Serve(60s);
  std::vector<int> clients;
  // More than are served at once, fewer than that and the backlog hold, so every connect returns.
  for (std::size_t i = 0; i < ControlServer::kMaxClients + 16; ++i) clients.push_back(Connect());
  for (std::size_t i = 0; i < clients.size(); ++i) Send(clients[i], "c" + std::to_string(i) + "\n\n");
  for (std::size_t i = 0; i < clients.size(); ++i) {
    bool closed = false;
    EXPECT_EQ(AnswerOf(clients[i], closed), "ok\nc" + std::to_string(i) + "\n");
    EXPECT_TRUE(closed);
  }
}

TEST_F(ControlServerTest, ALongRequestHoldsUpNoOtherClient) {
  // A load that takes as long as the test wants, as a copy of a file of gigabytes does.
  std::mutex mutex;
  std::condition_variable changed;
  bool loading = false, released = false;
  Serve(60s, [&](const control_protocol::Request& request) {
    if (request.command == "load") {
      std::unique_lock lock(mutex);
      loading = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    return control_protocol::Reply{true, request.command + "\n"};
  });
  const int load = Connect();
  Send(load, "load\n/big.pdf\n\n");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return loading; }));
  }
  for (const char* request : {"state\n\n", "press\n1\n\n"}) {
    const int other = Connect();
    Send(other, request);
    bool closed = false;
    EXPECT_EQ(AnswerOf(other, closed), "ok\n" + std::string(request, std::strchr(request, '\n') + 1));
    EXPECT_TRUE(closed);
  }
  EXPECT_TRUE(Waiting(load));
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  bool closed = false;
  EXPECT_EQ(AnswerOf(load, closed), "ok\nload\n");
  EXPECT_TRUE(closed);
}
