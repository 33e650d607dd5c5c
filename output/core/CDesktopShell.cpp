/*
 * Starts outside programs without waiting on them. ResolveProgram finds the executable the way a
 * shell does. SpawnDetached forks a short-lived child that forks the program's process and exits;
 * the parent reaps that child and reads a pipe to learn whether exec failed. OpenFile hands a URL
 * from FileUrl to xdg-open, and StartProgram narrows its program and arguments with WStringToAnsi;
 * both log a failure.
 */
#include "CDesktopShell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/ProgramLog.h"
#include "TextConvert.h"

extern char** environ;

namespace {

// The program as execve needs it: a path with a "/" as it stands, else found on PATH.
std::string ResolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* pathVariable = std::getenv("PATH");
  // With PATH unset, a fixed list of the usual folders is searched.
  std::string paths = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  // The loop runs until start passes the end, so the last entry is tried too; an empty entry is
  // skipped, so "/bin::/usr/bin" tries only /bin and /usr/bin.
  for (std::size_t start = 0; start <= paths.size();) {
    const std::size_t end = std::min(paths.find(':', start), paths.size());
    const std::string candidate = paths.substr(start, end - start) + "/" + program;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Forks twice so that the started program is not our child; the grandchild reports a failed
// exec through a close-on-exec pipe. Only async-signal-safe calls run after the fork.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // argv is built before the fork, so the child allocates nothing.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (::fork() == 0) {
      ::setsid();
      ::execve(argv[0], argv.data(), environ);
      // Reached only when execve failed: its errno goes into the pipe. On success, exec closes the
      // close-on-exec write end and nothing is written.
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return false;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  int error = 0;
  // read returns once every write end is closed; 0 bytes means the exec succeeded, and sizeof
  // error bytes carry the failure.
  const ssize_t got = ::read(report[0], &error, sizeof error);
  ::close(report[0]);
  return got == 0;
}

}  // namespace

std::string CDesktopShell::FileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("-._~/", c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

void CDesktopShell::OpenFile(const std::u16string& path) {
  const std::string opener = ResolveProgram("xdg-open");
  // A missing xdg-open fails the same way as a failed start; OpenFile only logs it.
  if (opener.empty() || !SpawnDetached(opener, {FileUrl(WStringToAnsi(path))}))
    LogLine(LOG_WARN, "open %s failed", WideToUtf8(path.c_str()).c_str());
}

bool CDesktopShell::StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments) {
  const std::string resolved = ResolveProgram(WStringToAnsi(program));
  std::vector<std::string> narrow;
  for (const std::u16string& argument : arguments) narrow.push_back(WStringToAnsi(argument));
  if (!resolved.empty() && SpawnDetached(resolved, narrow)) return true;
  LogLine(LOG_WARN, "start %s failed", WideToUtf8(program.c_str()).c_str());
  return false;
}
