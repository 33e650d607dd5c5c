// Starts a program, waits until it says it has started, and ends it with SIGTERM: one start-up
// as a whole process, for hyperfine to time. A program has started once it prints a line
// "ready" on its standard output, or, with --log, once the text appears in the log file after
// the start. Prints the time to that point and the CPU time all of the program's threads had
// taken by then (from the scheduler's own accounting, in nanoseconds) on standard error.
//   bench_startup_run [--log <file> <text>] <program> [argument]...
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(1);
constexpr auto kGiveUp = std::chrono::seconds(60);

// The CPU time of every thread of the process so far, in seconds.
double ThreadsCpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (!folder) return -1;
  double seconds = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
    unsigned long long runNanoseconds = 0;
    if (schedstat >> runNanoseconds) seconds += runNanoseconds / 1e9;
  }
  closedir(folder);
  return seconds;
}

std::size_t FileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<std::size_t>(file.tellg()) : 0;
}

bool LogHas(const std::string& path, std::size_t from, const std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file || !file.seekg(static_cast<std::streamoff>(from))) return false;
  const std::string added((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return added.find(text) != std::string::npos;
}

bool SaysReady(int out) {
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = read(out, buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
    if (said.find("ready\n") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::string log, text;
  if (argc > 3 && std::strcmp(argv[1], "--log") == 0) {
    log = argv[2];
    text = argv[3];
    first = 4;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--log <file> <text>] <program> [argument]...\n", argv[0]);
    return 2;
  }
  int out[2];
  if (pipe(out) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::size_t logStart = log.empty() ? 0 : FileSize(log);
  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawn(&pid, argv[first], &actions, nullptr, argv + first, environ) != 0) return 1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  bool ready = false;
  if (log.empty()) {
    ready = SaysReady(out[0]);
  } else {
    while (!(ready = LogHas(log, logStart, text)) && Clock::now() - start < kGiveUp &&
           waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(kPoll);
  }
  const auto readyAt = Clock::now();
  const double cpu = ThreadsCpuSeconds(pid);
  kill(pid, SIGTERM);
  // Open until the end: a program that prints as it ends must not get SIGPIPE for it.
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  if (!ready) {
    std::fprintf(stderr, "%s never said it had started\n", argv[first]);
    return 1;
  }
  std::fprintf(stderr, "started after %.1f ms, CPU %.1f ms\n",
               std::chrono::duration<double, std::milli>(readyAt - start).count(), cpu * 1000);
  return 0;
}
