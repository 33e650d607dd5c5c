// Times the print step of a job's pages on a file: queue of a private cupsd and reports the
// step's peak memory (the process's maximum resident set, against its resident set before).
//   bench_print <scan dpi> <page>...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <scan dpi> <page>...\n", argv[0]);
    return 2;
  }
  char folder[] = "/tmp/quillon-bench-print-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  int result = 1;
  {
    PrivateCups cups(folder);
    if (!cups.Started() || !cups.AddFileQueue("Bench", "A4")) {
      std::fprintf(stderr, "no private cupsd: %s\n", cups.Why().c_str());
    } else {
      PrintRequest request;
      request.files.assign(argv + 2, argv + argc);
      request.printer = "Bench";
      request.scanResolution = std::atoi(argv[1]);
      PrintSession session;
      const long before = StatusKb("VmRSS:");
      const auto start = std::chrono::steady_clock::now();
      const PrintResult printed = PrintPages(request, session);
      const auto taken = std::chrono::steady_clock::now();
      const long peak = StatusKb("VmHWM:");
      const int state = printed.status == 0 ? cups.WaitForJob(printed.jobId) : 0;
      const auto written = std::chrono::steady_clock::now();
      const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
      std::printf(
          "%zu pages: print step %.2f s (job written by CUPS after %.2f s, state %d), peak RSS %.1f MB, "
          "RSS before %.1f MB\n",
          request.files.size(), seconds(start, taken), seconds(start, written), state, peak / 1024.0, before / 1024.0);
      result = printed.status == 0 && state == 9 ? 0 : 1;
    }
  }
  std::system((std::string("rm -rf ") + folder).c_str());
  return result;
}
