#include "imaging/PdfRowReader.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "imaging/ImageReader.h"
#include "imaging/PdfPageChannel.h"
#ifndef FENROWE_PDF_PAGE_HELPER
#include "config/LayerPaths.h"
#endif

extern char** environ;

namespace fenrowe {

namespace channel = pdf_page_channel;

namespace {
// Rows are sent a few at a time; a pipe of this size holds several sends.
constexpr int kPipeBytes = 1 << 20;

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

std::string PageName(const std::string& path, int page) {
  return "page " + std::to_string(page + 1) + " of PDF " + path;
}

// The helper's own signal mask and handlers are the defaults, whatever the starting thread blocks.
struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;

  explicit SpawnSettings(int rows) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, rows, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};
}  // namespace

std::unique_ptr<PdfRowReader> PdfRowReader::Open(const std::string& path, int pageIndex, int dpi,
                                                 std::string& error) {
  std::unique_ptr<PdfRowReader> reader(new PdfRowReader(path, pageIndex));
  if (!reader->Start(dpi, error) || !reader->ReadHeader(dpi, error)) return nullptr;
  return reader;
}

PdfRowReader::~PdfRowReader() { StopHelper(); }

bool PdfRowReader::Start(int dpi, std::string& error) {
  const std::string helper = HelperPath();
  if (helper.empty() || helper[0] != '/') {
    error = std::string("cannot find ") + channel::kHelperName + " to render " + PageName(m_path, m_pageIndex);
    return false;
  }
  int rows[2];
  if (pipe2(rows, O_CLOEXEC) != 0) {
    error = "cannot render " + PageName(m_path, m_pageIndex) + ": " + std::strerror(errno);
    return false;
  }
  fcntl(rows[0], F_SETPIPE_SZ, kPipeBytes);
  const std::string page = std::to_string(m_pageIndex), resolution = std::to_string(dpi),
                    parent = std::to_string(getpid());
  std::vector<char*> arguments{const_cast<char*>(helper.c_str()), const_cast<char*>(m_path.c_str()),
                               const_cast<char*>(page.c_str()), const_cast<char*>(resolution.c_str()),
                               const_cast<char*>(parent.c_str()), nullptr};
  int started = 0;
  {
    SpawnSettings settings(rows[1]);
    started = posix_spawn(&m_helper, helper.c_str(), &settings.actions, &settings.attributes, arguments.data(), environ);
  }
  close(rows[1]);
  m_rows = rows[0];
  if (started != 0) {
    m_helper = -1;
    error = "cannot start " + helper + " to render " + PageName(m_path, m_pageIndex) + ": " + std::strerror(started);
    return false;
  }
  fcntl(m_rows, F_SETFL, O_NONBLOCK);
  return true;
}

bool PdfRowReader::ReadHeader(int dpi, std::string& error) {
  channel::Header header;
  if (!Receive(&header, sizeof header)) {
    error = Failure();
    return false;
  }
  std::string told(std::min<std::uint32_t>(header.errorBytes, 4096), '\0');
  if (!told.empty() && !Receive(told.data(), told.size())) {
    error = Failure();
    return false;
  }
  if (header.width <= 0 || header.height <= 0 || !ImageReader::SizeAllowed(header.width, header.height)) {
    error = told.empty() ? "cannot render " + PageName(m_path, m_pageIndex) : told;
    return false;
  }
  m_size = {header.width, header.height, static_cast<double>(dpi), static_cast<double>(dpi)};
  m_heldBytes = static_cast<std::size_t>(header.heldBytes);
  return true;
}

bool PdfRowReader::Receive(void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = read(m_rows, bytes, size);
    if (got > 0) {
      bytes += got;
      size -= static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    if (errno == EINTR) continue;
    pollfd ready{m_rows, POLLIN, 0};
    const int polled = poll(&ready, 1, channel::kMaxSilentMilliseconds);
    if (polled == 0) {
      m_silent = true;
      return false;
    }
    if (polled < 0 && errno != EINTR) return false;
  }
  return true;
}

std::string PdfRowReader::Failure() {
  const std::string name = PageName(m_path, m_pageIndex);
  if (m_silent) {
    StopHelper();
    return "cannot render " + name + ": it took longer than a page may";
  }
  int status = 0;
  pid_t ended = -1;
  if (m_helper > 0) {
    while ((ended = waitpid(m_helper, &status, 0)) < 0 && errno == EINTR) {
    }
    m_helper = -1;
  }
  const bool overran = ended > 0 && (WIFSIGNALED(status) || WEXITSTATUS(status) == channel::kOutOfMemory);
  if (overran) {
    return "cannot render " + name + ": it needs more memory or time than a page may take";
  }
  return "cannot render " + name;
}

bool PdfRowReader::ReadRow(std::uint8_t* rgb) {
  if (m_next >= m_size.height) return Fail(m_path + ": read past the last row");
  if (!Receive(rgb, static_cast<std::size_t>(m_size.width) * 3)) return Fail(Failure());
  ++m_next;
  // Every row is here: what the helper does while it ends is no longer of interest.
  if (m_next == m_size.height) StopHelper();
  return true;
}

void PdfRowReader::StopHelper() {
  if (m_helper > 0) {
    kill(m_helper, SIGKILL);
    while (waitpid(m_helper, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_helper = -1;
  }
  if (m_rows >= 0) {
    close(m_rows);
    m_rows = -1;
  }
}

}  // namespace fenrowe
