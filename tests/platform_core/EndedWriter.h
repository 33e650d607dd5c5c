// Writers of temporary files as a later start meets them. Each is a child process that makes its
// private folder in $TMPDIR the way the program does and hands back its stamp: an ended
// writer's child has exited and left its folder unlocked; a running writer's child holds the
// folder's lock until the object goes. Tests point TMPDIR at a folder of their own first
// (WithTempFolder), so that no other test's start-up clears these folders away.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "WriterStamp.h"

class WriterProcess {
 public:
  enum class Kind { kEnded, kRunning };

  explicit WriterProcess(Kind kind) {
    int told[2];
    if (::pipe(told) != 0 || ::pipe(m_hold) != 0) return;
    m_child = ::fork();
    if (m_child == 0) RunChild(kind, told[1]);
    ::close(told[1]);
    ::close(m_hold[0]);
    std::string told_;
    char buffer[256];
    for (ssize_t got; m_child > 0 && (got = ::read(told[0], buffer, sizeof buffer)) > 0;)
      told_.append(buffer, static_cast<std::size_t>(got));
    ::close(told[0]);
    const std::size_t newline = told_.find('\n');
    if (newline != std::string::npos) {
      m_stamp = told_.substr(0, newline);
      m_folder = told_.substr(newline + 1);
    }
    if (kind == Kind::kEnded) End();
  }
  ~WriterProcess() { End(); }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  const std::string& Stamp() const { return m_stamp; }
  // Its private folder.
  const std::string& Folder() const { return m_folder; }

 private:
  [[noreturn]] void RunChild(Kind kind, int tell) {
    const std::string stamp = writer_stamp::OfThisProcess();
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/Quillon-" + stamp + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) ::_exit(1);
    if (kind == Kind::kRunning) ::flock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY), LOCK_EX);
    const std::string told = stamp + "\n" + folder;
    (void)!::write(tell, told.data(), told.size());
    ::close(tell);
    ::close(m_hold[1]);
    char byte;
    (void)!::read(m_hold[0], &byte, 1);  // until the parent lets go
    ::_exit(0);
  }

  void End() {
    if (m_hold[1] >= 0) ::close(m_hold[1]);
    m_hold[1] = -1;
    if (m_child > 0) ::waitpid(m_child, nullptr, 0);
    m_child = -1;
  }

  int m_hold[2] = {-1, -1};
  pid_t m_child = -1;
  std::string m_stamp;
  std::string m_folder;
};

// The stamp of a writer that has ended, whose folder is left in $TMPDIR.
inline std::string StampOfAnEndedProcess() { return WriterProcess(WriterProcess::Kind::kEnded).Stamp(); }

// Points TMPDIR at folder while the object lives.
class WithTempFolder {
 public:
  explicit WithTempFolder(const std::string& folder) {
    if (const char* before = std::getenv("TMPDIR")) m_before = before;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~WithTempFolder() { m_before ? ::setenv("TMPDIR", m_before->c_str(), 1) : ::unsetenv("TMPDIR"); }
  WithTempFolder(const WithTempFolder&) = delete;
  WithTempFolder& operator=(const WithTempFolder&) = delete;

 private:
  std::optional<std::string> m_before;
};
