/*
 * Starts a private cupsd for a test under a folder of its own, with its own configuration, spool,
 * logs and local socket. The constructor writes the configuration, points this process's libcups
 * at the socket through CUPS_SERVER, CUPS_SERVERROOT and HOME, spawns the daemon in the foreground
 * and waits until it answers. On failure it leaves a reason in m_why and no pid to stop. The other
 * methods drive the CUPS command-line tools or query jobs through libcups against it. The
 * destructor stops the daemon and restores the environment, which is shared by the whole process.
 */
#include "PrivateCups.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The limit on how long the daemon may take to start answering.
constexpr auto kStartTimeout = std::chrono::seconds(30);
// The interval between polls, both while starting and while waiting for a job.
constexpr auto kPoll = std::chrono::milliseconds(20);

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // False when the file could not be opened or the write failed.
  return static_cast<bool>(out);
}

std::string ReadFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

pid_t Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // posix_spawnp takes non-const pointers; the strings stay alive in `arguments` until the call
  // returns.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The scheduler logs into its own folder. Away from the test's output, a scheduler that outlives
  // a crashed test never holds the pipes that the test runner waits on.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp searches PATH for argv[0], and the child inherits this process's environment,
  // including the CUPS variables set by the constructor.
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return failed != 0 ? -1 : pid;
}

// cupsd runs its filters as an unprivileged user when it runs as root: they must reach the spool.
void OpenForFilters(const fs::path& folder) {
  // Walks up from the folder, adding owner rwx and search rights for group and others to each
  // folder this user owns. The walk stops at the temporary folder, after handling it, or at the
  // root.
  for (fs::path part = folder; !part.empty() && part != part.root_path(); part = part.parent_path()) {
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0 && st.st_uid == ::geteuid()) ::chmod(part.c_str(), (st.st_mode & 07777) | 0711);
    if (part == fs::temp_directory_path()) break;
  }
}

// Passed to lpadmin -P as the PPD of every file queue.
const char* kPpd = QUILLON_FILE_QUEUE_PPD;

}  // namespace

PrivateCups::PrivateCups(const fs::path& folder) : m_root(folder / "cups"), m_socket(m_root / "cups.sock") {
  if (!WriteConfiguration()) {
    m_why = "the private cupsd's configuration cannot be written under " + m_root.string();
    return;
  }
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"CUPS_SERVER", m_socket.string()},
                                                        {"CUPS_SERVERROOT", (m_root / "client").string()},
                                                        {"HOME", (m_root / "home").string()}}) {
    const char* old = std::getenv(name.c_str());
    // A string holding one NUL byte marks a variable that was unset. Text read from a C string can
    // never equal it.
    m_savedEnvironment.emplace_back(name, old != nullptr ? old : std::string(1, '\0'));
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // Drops libcups's cached server, so its next call reads CUPS_SERVER again and reaches the
  // private socket.
  cupsSetServer(nullptr);
  // -f keeps cupsd in the foreground as the spawned child, so the pid is the daemon's own and can
  // be signalled and reaped.
  m_pid = Spawn({"cupsd", "-f", "-c", (m_root / "cupsd.conf").string(), "-s", (m_root / "cups-files.conf").string()});
  if (m_pid <= 0) {
    m_why = "cupsd cannot be started (is the cups-daemon package installed?)";
    return;
  }
  if (!WaitUntilAnswering()) {
    // The tail of the error log is appended, because the daemon's own output went to /dev/null.
    m_why = "the private cupsd did not answer: " + LogTail();
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    // Reset so that the destructor does not signal a process that has already been reaped.
    m_pid = -1;
  }
}

PrivateCups::~PrivateCups() {
  // SIGTERM, then waitpid, so the daemon is gone before the environment is put back.
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  for (const auto& [name, value] : m_savedEnvironment) {
    if (value == std::string(1, '\0')) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // Makes later libcups calls read the restored environment again.
  cupsSetServer(nullptr);
}

bool PrivateCups::WriteConfiguration() {
  std::error_code error;
  for (const char* sub : {"", "ppd", "spool", "spool/tmp", "cache", "state", "log", "out", "client", "home"})
    fs::create_directories(m_root / sub, error);
  // Each call overwrites `error`, so this reflects the last folder created.
  if (error) return false;
  OpenForFilters(m_root);
  ::chmod(m_root.c_str(), 0755);
  ::chmod((m_root / "out").c_str(), 0755);

  std::string user = "lp", groupName = "lp", systemGroup = "root";
  // As root, cupsd switches to lp and keeps root as its system group. Otherwise it runs as the
  // caller, so User, Group and SystemGroup name the caller's own user and group.
  if (::geteuid() != 0) {
    if (const passwd* me = ::getpwuid(::geteuid())) user = me->pw_name;
    if (const struct group* mine = ::getgrgid(::getegid())) groupName = systemGroup = mine->gr_name;
  }
  const std::string root = m_root.string();
  // The daemon listens only on the local socket. Browsing and the web interface are off and access
  // is open to all. MaxJobs 0 sets no job limit. PreserveJobHistory keeps finished jobs listed for
  // WaitForJob, Jobs and JobName. FileDevice lets queues print to file: URIs.
  return WriteFile(m_root / "cupsd.conf",
                   "Listen " + m_socket.string() +
                       "\n"
                       "LogLevel debug\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
                       "DefaultAuthType None\nErrorPolicy abort-job\nMaxJobs 0\nPreserveJobHistory Yes\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n") &&
         WriteFile(m_root / "cups-files.conf",
                   "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                       "/spool/tmp\nStateDir " + root + "/state\nCacheDir " + root + "/cache\nErrorLog " + root +
                       "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                       "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser " + user + "\nGroup " +
                       groupName + "\nSystemGroup " + systemGroup + "\nFileDevice Yes\n");
}

bool PrivateCups::WaitUntilAnswering() {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A daemon that has already exited cannot start answering, so the wait ends at once.
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return false;
    if (fs::exists(m_socket)) {
      ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/");
      ippDelete(response);
      // Any success status counts as an answer, and so does not-found, which is what a daemon with
      // no printers yet returns.
      if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return true;
      // Drops the cached server before the next try.
      cupsSetServer(nullptr);
    }
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

bool PrivateCups::RunTool(std::vector<std::string> arguments) {
  const pid_t pid = Spawn(arguments);
  int status = 0;
  // True only when the tool was spawned, was reaped, and exited normally with status 0.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool PrivateCups::AddFileQueue(const std::string& name, const std::string& pageSize) {
  // -E enables the queue as lpadmin creates it. The steps run in order, and the first failure
  // skips the rest.
  return RunTool({"lpadmin", "-p", name, "-E", "-v", "file://" + OutputOf(name).string(), "-P", kPpd, "-o",
                  "PageSize=" + pageSize}) &&
         RunTool({"cupsenable", name}) && RunTool({"cupsaccept", name});
}

// Each queue writes to <root>/out/<name>.pdf.
fs::path PrivateCups::OutputOf(const std::string& name) const { return m_root / "out" / (name + ".pdf"); }

bool PrivateCups::Reject(const std::string& name) { return RunTool({"cupsreject", name}); }

bool PrivateCups::Remove(const std::string& name) { return RunTool({"lpadmin", "-x", name}); }

int PrivateCups::WaitForJob(int jobId, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    // CUPS_WHICHJOBS_ALL includes finished jobs, which the daemon keeps in its history.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int state = 0;
    for (int i = 0; i < count; ++i)
      if (jobs[i].id == jobId) state = jobs[i].state;
    cupsFreeJobs(count, jobs);
    // Canceled, aborted and completed are the states from IPP_JSTATE_CANCELED up. A job not yet
    // listed stays at 0 and is polled again. The method returns 0 when the timeout passes.
    if (state >= IPP_JSTATE_CANCELED) return state;
    std::this_thread::sleep_for(kPoll);
  }
  return 0;
}

std::vector<int> PrivateCups::Jobs() {
  cups_job_t* jobs = nullptr;
  // The ids of every job the daemon lists, finished ones included, in the order libcups returns
  // them.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(count, jobs);
  return ids;
}

std::string PrivateCups::JobName(int jobId) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  std::string title;
  for (int i = 0; i < count; ++i)
    if (jobs[i].id == jobId && jobs[i].title != nullptr) title = jobs[i].title;
  cupsFreeJobs(count, jobs);
  return title;
}

std::string PrivateCups::LogTail() const {
  const std::string log = ReadFile(m_root / "log" / "error_log");
  // At most the last 2000 bytes are kept; a 5000-byte log gives bytes 3000 to 4999.
  return log.size() > 2000 ? log.substr(log.size() - 2000) : log;
}
