// Times the print step of a job's pages on a file: queue of a private cupsd and reports the
// step's peak memory (the process's maximum resident set, against its resident set before).
// With --peer, each round also prints the same pages as a user would without us, img2pdf and
// then `lp` on the same queue, ours and the peer in turn, and reports the peer's time the same way.
//   bench_print [--rounds N] [--peer] <scan dpi> <page>...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PagePrinter.h"
#include "PrivateCups.h"

namespace {

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(field));
  return -1;
}

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// User and system time, which a loaded machine stretches less than the wall clock.
double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

bool Ours(PrivateCups& cups, const PrintRequest& request) {
  PrintSession session;
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  const long before = StatusKb("VmRSS:");
  const double cpuBefore = OwnCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const PrintResult printed = PrintPages(request, session);
  const auto taken = std::chrono::steady_clock::now();
  const double cpu = OwnCpuSeconds() - cpuBefore;
  const long peak = StatusKb("VmHWM:");
  const int state = printed.status == 0 ? cups.WaitForJob(printed.jobId) : 0;
  const auto written = std::chrono::steady_clock::now();
  std::printf(
      "ours: %zu pages: CUPS has the job after %.3f s (the print step), CPU %.3f s (job written by CUPS after "
      "%.2f s, state %d), peak RSS "
      "%.1f MB, RSS before %.1f MB\n",
      request.files.size(), Seconds(start, taken), cpu, Seconds(start, written), state, peak / 1024.0,
      before / 1024.0);
  return printed.status == 0 && state == 9;
}

// Runs the command to its end; its standard output goes to `said`, its CPU time is added to `cpu`.
bool Run(const std::vector<std::string>& command, std::string& said, double& cpu) {
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  char buffer[256];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return false;
  cpu += CpuSeconds(usage);
  return true;
}

// What a user would run for the same pages: img2pdf makes one PDF of them, lp hands it to the
// same queue. Timed as ours: until lp returned (CUPS has the whole job) and until CUPS wrote it.
bool Peer(PrivateCups& cups, const std::vector<std::string>& pages, const std::string& folder) {
  const std::string pdf = folder + "/peer.pdf";
  std::vector<std::string> img2pdf{"img2pdf", "-o", pdf};
  img2pdf.insert(img2pdf.end(), pages.begin(), pages.end());
  std::string said;
  double cpu = 0;
  const auto start = std::chrono::steady_clock::now();
  if (!Run(img2pdf, said, cpu)) return false;
  const auto made = std::chrono::steady_clock::now();
  if (!Run({"lp", "-d", "Bench", "-t", "Orbelin", pdf}, said, cpu)) return false;
  const auto taken = std::chrono::steady_clock::now();
  const std::size_t dash = said.find("Bench-");
  const int jobId = dash == std::string::npos ? 0 : std::atoi(said.c_str() + dash + std::strlen("Bench-"));
  const int state = jobId > 0 ? cups.WaitForJob(jobId) : 0;
  const auto written = std::chrono::steady_clock::now();
  std::printf("peer: img2pdf + lp: CUPS has the job after %.3f s (img2pdf %.3f s), CPU %.3f s "
              "(job written by CUPS after %.2f s, state %d)\n",
              Seconds(start, taken), Seconds(start, made), cpu, Seconds(start, written), state);
  std::remove(pdf.c_str());
  return state == 9;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1;
  bool peer = false;
  int first = 1;
  for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    if (std::strcmp(argv[first], "--rounds") == 0) rounds = std::atoi(argv[++first]);
    if (std::strcmp(argv[first], "--peer") == 0) peer = true;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--peer] <scan dpi> <page>...\n", argv[0]);
    return 2;
  }
  char folder[] = "/tmp/quillon-bench-print-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  bool all = false;
  {
    PrivateCups cups(folder);
    if (!cups.Started() || !cups.AddFileQueue("Bench", "A4")) {
      std::fprintf(stderr, "no private cupsd: %s\n", cups.Why().c_str());
    } else {
      PrintRequest request;
      request.files.assign(argv + first + 1, argv + argc);
      request.printer = "Bench";
      request.scanResolution = std::atoi(argv[first]);
      all = true;
      for (int round = 0; round < rounds; ++round) {
        all = Ours(cups, request) && all;
        if (peer) all = Peer(cups, request.files, folder) && all;
      }
    }
  }
  std::system((std::string("rm -rf ") + folder).c_str());
  return all ? 0 : 1;
}
