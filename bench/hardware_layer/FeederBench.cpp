// The feeder with many sheets. Sheets per second out of a deep feeder: the cost of taking the
// next sheet must not grow with the number of sheets waiting (tiny grey pages, so that the
// feeder and not the rendering is measured; each run scans 200 sheets of a feeder of 2,000 or
// 20,000 and stops). And `fenrowe-ctl load` of a PDF of 2,000 pages: its time and the bytes it
// puts into the feeder (img2pdf makes the PDF; skipped without it).
// FENROWE_BENCH_HLD names another HLD folder to measure (another build's library).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Fenrowe.h"
#include "ImageFiles.h"

namespace fs = std::filesystem;

namespace {
constexpr int kSheetsARun = 200;

std::mutex g_mutex;
std::condition_variable g_changed;
int g_files = 0;
bool g_ended = false;
std::string g_page;

int OnName(char16_t* buffer) {
  for (std::size_t i = 0; i <= g_page.size(); ++i) buffer[i] = static_cast<char16_t>(g_page.c_str()[i]);
  return 1;
}
int OnFile(char16_t*) {
  std::lock_guard lock(g_mutex);
  ++g_files;
  g_changed.notify_all();
  return 1;
}
void OnEnd(bool) {
  std::lock_guard lock(g_mutex);
  g_ended = true;
  g_changed.notify_all();
}

struct Library {
  explicit Library(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle) throw std::runtime_error(dlerror());
  }
  ~Library() {
    Get<decltype(&UnInit)>("UnInit")();
    dlclose(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* handle = nullptr;
  template <typename T>
  T Get(const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) throw std::runtime_error(std::string("missing ") + name);
    return reinterpret_cast<T>(symbol);
  }
};

std::string HldFolder() {
  const char* other = std::getenv("FENROWE_BENCH_HLD");
  return other && *other ? other : std::string(QUILLON_DIST_DIR) + "/HLD";
}

// A program folder of its own: the HLD folder, a feeder and a runtime folder, and the library
// opened as the program opens it.
struct Setup {
  std::string folder, feeder;
  std::unique_ptr<Library> library;

  Setup() {
    char pattern[] = "/tmp/fenrowe-feeder-bench-XXXXXX";
    folder = mkdtemp(pattern);
    const std::string hld = folder + "/HLD";
    feeder = folder + "/feeder";
    fs::copy(HldFolder(), hld, fs::copy_options::recursive);
    fs::create_directories(feeder);
    fs::create_directories(folder + "/run");
    fs::permissions(folder + "/run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    std::ofstream(hld + "/Fenrowe.ini") << "[Feeder]\nFolder = " << feeder << "\n[Log]\nFile = " << folder
                                        << "/Fenrowe.log\nLevel = 5\n";
    library = std::make_unique<Library>(hld + "/Fenrowe.so");
    ScanInitNames names{};
    names.names[0] = "DS-360";
    if (library->Get<decltype(&Init)>("Init")(names) != 0) throw std::runtime_error("Init failed");
  }
  ~Setup() {
    library.reset();
    fs::remove_all(folder);
  }
};

std::uintmax_t BytesIn(const std::string& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
  return bytes;
}

// The sheets are hard links of one small page: a deep feeder made in a moment.
void FillFeeder(const std::string& feeder, const std::string& sheet, int count) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.png", i + 1);
    if (link(sheet.c_str(), (feeder + name).c_str()) != 0) throw std::runtime_error("cannot fill the feeder");
  }
}
}  // namespace

static void BM_SheetsFromADeepFeeder(benchmark::State& state) {
  Setup setup;
  g_page = setup.folder + "/page.png";
  WritePngAtDpi(setup.folder + "/sheet.png", 50, 50, 128, 100);
  FillFeeder(setup.feeder, setup.folder + "/sheet.png", static_cast<int>(state.range(0)));
  Library& library = *setup.library;
  library.Get<decltype(&SetTransferCallback_File)>("SetTransferCallback_File")(OnName, OnFile);
  library.Get<decltype(&SetEndCallback)>("SetEndCallback")(OnEnd);
  ScanParam param;
  std::memset(&param, 0, sizeof param);
  const double corners[8] = {0, 0, 0.5, 0, 0.5, 0.5, 0, 0.5};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
  param.nResolution = 100;
  param.nScanMode = kScanModeGray;
  library.Get<decltype(&SetImageParam)>("SetImageParam")(&param, 1);
  auto scan = library.Get<decltype(&Scan)>("Scan");
  auto cancel = library.Get<decltype(&CancelScan)>("CancelScan");

  int sheets = 0;
  for (auto _ : state) {
    {
      std::lock_guard lock(g_mutex);
      g_files = 0;
      g_ended = false;
    }
    if (scan() != 0) throw std::runtime_error("Scan failed");
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [] { return g_files >= kSheetsARun || g_ended; });
    lock.unlock();
    cancel();
    lock.lock();
    g_changed.wait(lock, [] { return g_ended; });
    sheets += g_files;
  }
  state.counters["sheets_per_second"] = benchmark::Counter(sheets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SheetsFromADeepFeeder)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_LoadAPdfOf2000Pages(benchmark::State& state) {
  Setup setup;
  const std::string pdf = setup.folder + "/2000 pages.pdf";
  WritePngAtDpi(setup.folder + "/page.png", 850, 1100, 200, 100);
  std::string command = "/usr/bin/img2pdf -o '" + pdf + "'";
  for (int i = 0; i < 2000; ++i) command += " '" + setup.folder + "/page.png'";
  if (access("/usr/bin/img2pdf", X_OK) != 0 || std::system(command.c_str()) != 0) {
    state.SkipWithError("img2pdf cannot make the PDF");
    return;
  }
  const std::string load = "'" + std::string(QUILLON_DIST_DIR) + "/fenrowe-ctl' load '" + pdf + "' >/dev/null";
  const std::string empty = "'" + std::string(QUILLON_DIST_DIR) + "/fenrowe-ctl' empty >/dev/null";
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    if (std::system(load.c_str()) != 0) throw std::runtime_error("load failed");
    state.PauseTiming();
    bytes = BytesIn(setup.feeder);
    if (std::system(empty.c_str()) != 0) throw std::runtime_error("empty failed");
    state.ResumeTiming();
  }
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(pdf));
  state.counters["feeder_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadAPdfOf2000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
