// fenrowe_pdf_sheets: one job of PDF sheets in the feeder, as a program of its own, so that a
// timer of whole processes (hyperfine, GNU time) counts all it costs, its page helpers included.
//   fenrowe_pdf_sheets write FILE PAGES       writes PAGES A4 pages of text and a photo into FILE
//   fenrowe_pdf_sheets scan FILE PAGES DIST   scans them at 300 dpi in colour to JPEG files with
//                                             the hardware layer of the program folder DIST
// A scan prints the peak resident memory of this process, of its largest page helper, and of all
// of them together (sampled every few milliseconds), and fails unless every page was delivered.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "Fenrowe.h"
#include "PdfSheets.h"

namespace fs = std::filesystem;

namespace {
std::mutex g_mutex;
std::condition_variable g_ended;
bool g_done = false;
std::string g_output;
int g_pages = 0;

int OnName(char16_t* buffer) {
  const std::string path = g_output + "/page" + std::to_string(++g_pages) + ".jpg";
  for (std::size_t i = 0; i <= path.size(); ++i) buffer[i] = static_cast<char16_t>(path.c_str()[i]);
  return 1;
}
int OnFile(char16_t*) { return 1; }
void OnEnd(bool) {
  std::lock_guard lock(g_mutex);
  g_done = true;
  g_ended.notify_all();
}

long ResidentKb(const std::string& status, const char* field) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return 0;
}

// What this process and its children hold at once, at its highest.
class TogetherPeak {
 public:
  TogetherPeak() : m_thread([this] { Sample(); }) {}
  ~TogetherPeak() {
    m_stop = true;
    m_thread.join();
  }
  long Kb() const { return m_peak.load(); }

 private:
  void Sample() {
    while (!m_stop) {
      long kb = ResidentKb("/proc/self/status", "VmRSS:");
      for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (long pid = 0; children >> pid;) kb += ResidentKb("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
      }
      m_peak = std::max(m_peak.load(), kb);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::atomic<bool> m_stop{false};
  std::atomic<long> m_peak{0};
  std::thread m_thread;
};

template <typename T>
T Get(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) throw std::runtime_error(std::string("missing ") + name);
  return reinterpret_cast<T>(symbol);
}

void ScanSheets(const std::string& sheets, int pages, const std::string& dist) {
  char pattern[] = "/tmp/fenrowe-pdf-sheets-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string hld = folder + "/HLD", feeder = folder + "/feeder";
  g_output = folder + "/out";
  fs::copy(dist + "/HLD", hld, fs::copy_options::recursive);
  for (const std::string& made : {feeder, g_output, folder + "/run"}) fs::create_directories(made);
  fs::permissions(folder + "/run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
  std::ofstream(hld + "/Fenrowe.ini") << "[Feeder]\nFolder = " << feeder << "\nPagesInFlight = 4\n[Log]\nFile = "
                                      << folder << "/Fenrowe.log\n";
  // Named as loading names a file of that many pages, so that the job scans all of them.
  fs::copy_file(sheets, feeder + "/000001.p0-" + std::to_string(pages - 1) + ".pdf");

  void* library = dlopen((hld + "/Fenrowe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(dlerror());
  ScanInitNames names{};
  names.names[0] = "DS-360";
  if (Get<decltype(&Init)>(library, "Init")(names) != 0) throw std::runtime_error("Init failed");
  Get<decltype(&SetTransferCallback_File)>(library, "SetTransferCallback_File")(OnName, OnFile);
  Get<decltype(&SetEndCallback)>(library, "SetEndCallback")(OnEnd);
  ScanParam param;
  std::memset(&param, 0, sizeof param);
  const double corners[8] = {0, 0, 8.27, 0, 8.27, 11.69, 0, 11.69};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
  param.nResolution = 300;
  param.nScanMode = kScanModeColor;
  param.nCompressionOption = 75;
  Get<decltype(&SetImageParam)>(library, "SetImageParam")(&param, 1);
  long together = 0;
  {
    TogetherPeak peak;
    if (Get<decltype(&::Scan)>(library, "Scan")() != 0) throw std::runtime_error("Scan failed");
    std::unique_lock lock(g_mutex);
    g_ended.wait(lock, [] { return g_done; });
    together = peak.Kb();
  }
  Get<decltype(&UnInit)>(library, "UnInit")();
  dlclose(library);
  fs::remove_all(folder);
  rusage self{}, helpers{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &helpers);
  std::printf("pages %d, peak memory: this process %.0f MB, largest helper %.0f MB, together %.0f MB\n", g_pages,
              static_cast<double>(self.ru_maxrss) / 1024, static_cast<double>(helpers.ru_maxrss) / 1024,
              static_cast<double>(together) / 1024);
  if (g_pages != pages) throw std::runtime_error("the job delivered " + std::to_string(g_pages) + " pages");
}
}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "write" && argc == 4) {
      WritePdfSheets(argv[2], std::stoi(argv[3]));
      return 0;
    }
    if (command == "scan" && argc == 5) {
      ScanSheets(argv[2], std::stoi(argv[3]), argv[4]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fenrowe_pdf_sheets: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: fenrowe_pdf_sheets write FILE PAGES | scan FILE PAGES DIST\n");
  return 2;
}
