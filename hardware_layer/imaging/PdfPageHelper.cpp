/*
 * Runs one helper process started by posix_spawn. Requests go to it over a Unix socket, and its
 * answers come back over a pipe that is read without blocking into a buffer, with a poll of at
 * most kMaxSilentMilliseconds whenever no data is ready. Receive takes bytes from that buffer and
 * refills it through Fill. When a send or read fails, Failure reaps the process to tell why; Stop,
 * also run by the destructor, kills and reaps it and closes both descriptors.
 */
#include "imaging/PdfPageHelper.h"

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
#include <vector>

#include "imaging/PdfPageChannel.h"
#include "support/HelperSpawn.h"
#ifndef FENROWE_PDF_PAGE_HELPER
#include "config/LayerPaths.h"
#endif

// Passed to posix_spawn so the helper gets this process's environment.
extern char** environ;

namespace fenrowe {

namespace channel = pdf_page_channel;

namespace {
// Rows are sent a few at a time; a pipe of this size holds several sends.
constexpr int kPipeBytes = 1 << 20;
// Rows are taken from the pipe in reads of this size, not one read each: a page's rows cost a
// few dozen system calls instead of thousands.
constexpr std::size_t kReadBytes = 256u << 10;

std::string HelperPath() {
#ifdef FENROWE_PDF_PAGE_HELPER
  // The page readers built into a program of their own (their tests, the fuzz targets) use the
  // helper of the build.
  return FENROWE_PDF_PAGE_HELPER;
#else
  // Installed beside Fenrowe.so.
  return layer_paths::LibraryFolder() + "/" + channel::kHelperName;
#endif
}

// A socket rather than a pipe: a helper that is gone must not end this process by SIGPIPE.
bool SendAll(int socket, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // A result of 0, or an error other than EINTR, means the helper's end is closed; MSG_NOSIGNAL
    // makes that an EPIPE error rather than a signal.
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}
}  // namespace

std::unique_ptr<PdfPageHelper> PdfPageHelper::Start(std::string& error) {
  const std::string path = HelperPath();
  if (path.empty() || path[0] != '/') {
    error = std::string("cannot find ") + channel::kHelperName;
    return nullptr;
  }
  // The second descriptor of each pair is the helper's end, handed to HelperSpawn; close-on-exec
  // keeps all four out of other programs this process starts.
  int requests[2], rows[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0) {
    error = "cannot start " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (pipe2(rows, O_CLOEXEC) != 0) {
    error = "cannot start " + path + ": " + std::strerror(errno);
    close(requests[0]);
    close(requests[1]);
    return nullptr;
  }
  // If the kernel refuses the size, the pipe keeps its default one.
  fcntl(rows[0], F_SETPIPE_SZ, kPipeBytes);
  std::unique_ptr<PdfPageHelper> helper(new PdfPageHelper);
  helper->m_requests = requests[0];
  helper->m_rows = rows[0];
  const std::string parent = std::to_string(getpid());
  std::vector<char*> arguments{const_cast<char*>(path.c_str()), const_cast<char*>(parent.c_str()), nullptr};
  int started = 0;
  {
    HelperSpawn settings(requests[1], rows[1]);
    started = posix_spawn(&helper->m_pid, path.c_str(), &settings.actions, &settings.attributes, arguments.data(),
                          environ);
  }
  // Closing this process's copies of the helper's ends lets a read see end of file once the helper
  // exits.
  close(requests[1]);
  close(rows[1]);
  if (started != 0) {
    // With no process, Stop in the destructor only closes the descriptors.
    helper->m_pid = -1;
    error = "cannot start " + path + ": " + std::strerror(started);
    return nullptr;
  }
  // Non-blocking, so Fill can wait in poll with a timeout instead of in read.
  fcntl(helper->m_rows, F_SETFL, O_NONBLOCK);
  return helper;
}

PdfPageHelper::~PdfPageHelper() { Stop(); }

bool PdfPageHelper::Ask(const std::string& path, int page, int dpi, channel::Ask ask) {
  if (path.size() > channel::kMaxPathBytes) return false;
  // Counted even when the send fails.
  ++m_pagesAsked;
  channel::Request request;
  request.page = page;
  request.dpi = dpi;
  request.ask = ask;
  request.pathBytes = static_cast<std::uint32_t>(path.size());
  return SendAll(m_requests, &request, sizeof request) && SendAll(m_requests, path.data(), path.size());
}

bool PdfPageHelper::Receive(void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    // Bytes left from an earlier read are served before the pipe is read again.
    if (m_buffered == m_taken && !Fill()) return false;
    const std::size_t part = std::min(size, m_buffered - m_taken);
    std::memcpy(bytes, m_buffer.data() + m_taken, part);
    m_taken += part;
    bytes += part;
    size -= part;
  }
  return true;
}

bool PdfPageHelper::Fill() {
  if (m_buffer.empty()) m_buffer.resize(kReadBytes);
  for (;;) {
    const ssize_t got = read(m_rows, m_buffer.data(), m_buffer.size());
    if (got > 0) {
      m_buffered = static_cast<std::size_t>(got);
      m_taken = 0;
      return true;
    }
    // A read of 0 is end of file: the helper closed its output.
    if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    if (errno == EINTR) continue;
    pollfd ready{m_rows, POLLIN, 0};
    // The timeout counts from each wait, so it bounds one silence, not a whole page.
    const int polled = poll(&ready, 1, channel::kMaxSilentMilliseconds);
    if (polled == 0) {
      m_silent = true;
      return false;
    }
    if (polled < 0 && errno != EINTR) return false;
  }
}

std::string PdfPageHelper::Failure(const std::string& page) {
  if (m_silent) {
    Stop();
    return "cannot render " + page + ": it took longer than a page may";
  }
  // Any other failure means the pipe closed, so the helper is waited for until it exits.
  if (WaitForEnd()) return "cannot render " + page + ": it needs more memory or time than a page may take";
  return "cannot render " + page;
}

bool PdfPageHelper::HasEnded() {
  int status = 0;
  if (m_pid <= 0) return true;
  // WNOHANG makes this return 0 while the helper still runs.
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
  m_pid = -1;
  return true;
}

bool PdfPageHelper::WaitForEnd() {
  if (m_pid <= 0) return false;
  int status = 0;
  pid_t ended = -1;
  while ((ended = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  // Death by any signal, or the kOutOfMemory exit status, counts as a broken limit.
  return ended > 0 && (WIFSIGNALED(status) || WEXITSTATUS(status) == channel::kOutOfMemory);
}

void PdfPageHelper::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
  }
  // Descriptors are set to -1, so a second Stop, from Failure and then the destructor, closes
  // nothing twice.
  for (int* fd : {&m_requests, &m_rows}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace fenrowe
