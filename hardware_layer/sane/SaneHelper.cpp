/*
 * Starts the helper and talks to it over a Unix stream socket. Start hands one end of a
 * socketpair, with the caller's process id as PARENT, to HelperSpawn and posix_spawn, and keeps
 * the other end non-blocking. Send waits for room to write, and Receive and ReceiveBytes both take
 * from one buffer whose consumed prefix m_taken marks, so text lines and frame bytes can be read
 * in any mix. Stop closes the socket and then waits for the process, killing it when it lingers.
 */
#include "sane/SaneHelper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sane/SaneChannel.h"
#include "support/HelperSpawn.h"

extern char** environ;

namespace fenrowe {

namespace {
// 256 KiB; Fill reads up to a quarter of it, 64 KiB, per recv into a stack buffer.
constexpr std::size_t kReadBytes = 256u << 10;
}  // namespace

std::unique_ptr<SaneHelper> SaneHelper::Start(const std::string& path, std::string& error) {
  int sockets[2];
  // SOCK_CLOEXEC keeps the layer's end of the pair out of any other process the layer starts.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    error = "cannot start " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<SaneHelper> helper(new SaneHelper);
  helper->m_socket = sockets[0];
  // The helper checks this against its own getppid and ends at once when they differ.
  const std::string parent = std::to_string(getpid());
  std::vector<char*> arguments{const_cast<char*>(path.c_str()), const_cast<char*>(parent.c_str()), nullptr};
  int started = 0;
  {
    HelperSpawn settings(sockets[1], sockets[1]);
    started = posix_spawn(&helper->m_pid, path.c_str(), &settings.actions, &settings.attributes, arguments.data(),
                          environ);
  }
  // Once the helper has started, only it holds this end, so its exit makes recv return 0 here.
  close(sockets[1]);
  if (started != 0) {
    // With m_pid at -1, the destructor run through the dropped unique_ptr only closes the socket
    // and waits for nothing.
    helper->m_pid = -1;
    error = "cannot start " + path + ": " + std::strerror(started);
    return nullptr;
  }
  fcntl(helper->m_socket, F_SETFL, O_NONBLOCK);
  return helper;
}

SaneHelper::~SaneHelper() { Stop(); }

bool SaneHelper::Send(const std::string& line) {
  const std::string text = line + "\n";
  const char* bytes = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a helper that has ended into an EPIPE error rather than a
    // SIGPIPE.
    const ssize_t sent = send(m_socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{m_socket, POLLOUT, 0};
      // Each stall on a full socket waits at most 10 s before the line counts as unsent.
      if (poll(&ready, 1, 10'000) <= 0) return false;
      continue;
    }
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool SaneHelper::Fill(int timeoutMs) {
  // Dropping the consumed prefix first keeps the buffer from growing with everything ever
  // received.
  if (m_taken > 0) {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_taken));
    m_taken = 0;
  }
  char chunk[kReadBytes / 4];
  for (;;) {
    const ssize_t got = recv(m_socket, chunk, sizeof chunk, 0);
    if (got > 0) {
      m_buffer.insert(m_buffer.end(), chunk, chunk + got);
      return true;
    }
    // recv returning 0 means the helper closed its end, so false comes back without waiting for
    // the timeout.
    if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    if (errno == EINTR) continue;
    pollfd ready{m_socket, POLLIN, 0};
    const int polled = poll(&ready, 1, timeoutMs);
    if (polled == 0) return false;
    if (polled < 0 && errno != EINTR) return false;
  }
}

bool SaneHelper::Receive(std::vector<std::string>& fields, int timeoutMs) {
  for (;;) {
    const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_taken);
    const auto end = std::find(begin, m_buffer.end(), '\n');
    if (end != m_buffer.end()) {
      fields = sane_channel::SplitFields(std::string(begin, end));
      m_taken = static_cast<std::size_t>(end - m_buffer.begin()) + 1;
      return true;
    }
    // Unconsumed bytes beyond kMaxLineBytes with no line break end the reading, as do end of
    // stream and timeout.
    if (m_buffer.size() - m_taken > sane_channel::kMaxLineBytes || !Fill(timeoutMs)) return false;
  }
}

bool SaneHelper::ReceiveBytes(std::uint8_t* data, std::size_t size, int timeoutMs) {
  while (size > 0) {
    // Bytes already buffered behind a line are used first; only an empty remainder triggers a new
    // recv.
    if (m_taken == m_buffer.size() && !Fill(timeoutMs)) return false;
    const std::size_t part = std::min(size, m_buffer.size() - m_taken);
    std::memcpy(data, m_buffer.data() + m_taken, part);
    m_taken += part;
    data += part;
    size -= part;
  }
  return true;
}

void SaneHelper::Stop() {
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  if (m_pid <= 0) return;
  // A helper that closes its device gets a moment for it: the device stays locked otherwise.
  for (int waited = 0; waited < 100; ++waited) {
    const pid_t ended = waitpid(m_pid, nullptr, WNOHANG);
    if (ended == m_pid || (ended < 0 && errno != EINTR)) {
      m_pid = -1;
      return;
    }
    pollfd none{-1, 0, 0};
    poll(&none, 0, 20);
  }
  kill(m_pid, SIGKILL);
  while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

}  // namespace fenrowe
