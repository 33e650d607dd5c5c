// Pages per second of the virtual scanner: batches of 20 A4 colour pages at 300 dpi, from
// 300 dpi JPEG sheets, or from one-page PDF files that poppler renders, in the feeder to JPEG
// page files; and the peak memory of a job of three
// A3 colour pages at 600 dpi from a TIFF or a PDF file, four pages in flight. Fenrowe.so is
// loaded as the program loads it. Run after installing the program folder; FENROWE_BENCH_DIST
// names another program folder to load it from, for another build's figures in the same run.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <tiffio.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <algorithm>
#include <vector>

#include "Fenrowe.h"
#include "ImageFiles.h"
#include "PdfSheets.h"

namespace fs = std::filesystem;

namespace {
constexpr int kPages = 20;
constexpr int kDpi = 300;
constexpr int kWidth = 2481, kHeight = 3508;  // A4 at 300 dpi

std::mutex g_mutex;
std::condition_variable g_ended;
bool g_done = false;
std::string g_output;
int g_page = 0;

int OnName(char16_t* buffer) {
  const std::string path = g_output + "/page" + std::to_string(++g_page % kPages) + ".jpg";
  for (std::size_t i = 0; i <= path.size(); ++i) buffer[i] = static_cast<char16_t>(path.c_str()[i]);
  return 1;
}
int OnFile(char16_t*) { return 1; }
void OnEnd(bool) {
  std::lock_guard lock(g_mutex);
  g_done = true;
  g_ended.notify_all();
}

// A page that looks like a printed document: white with dark lines of "text" and a photo.
void WriteSheet(const std::string& path) {
  WriteJpeg(path, kWidth, kHeight, kDpi, [](int y, unsigned char* row) {
    for (int x = 0; x < kWidth; ++x) {
      const bool text = (y / 40) % 2 == 0 && y > 300 && y < 2400 && x > 300 && x < 2180 && ((x / 13) % 5 != 0);
      const bool photo = y > 2500 && y < 3200 && x > 300 && x < 1500;
      unsigned char* p = &row[static_cast<std::size_t>(x) * 3];
      p[0] = photo ? static_cast<unsigned char>(x % 256) : (text ? 30 : 250);
      p[1] = photo ? static_cast<unsigned char>(y % 256) : (text ? 30 : 250);
      p[2] = photo ? 128 : (text ? 40 : 245);
    }
  });
}

// A3 at 600 dpi, colour, drawn like WriteSheet's page, as a three-page LZW TIFF.
constexpr int kA3Width = 7016, kA3Height = 9921, kA3Dpi = 600;
void PaintA3Row(int y, unsigned char* row) {
  for (int x = 0; x < kA3Width; ++x) {
    const bool text = (y / 80) % 2 == 0 && y > 600 && y < 6000 && x > 600 && x < 6400 && ((x / 26) % 5 != 0);
    const bool photo = y > 6500 && y < 9000 && x > 600 && x < 4000;
    unsigned char* p = &row[static_cast<std::size_t>(x) * 3];
    p[0] = photo ? static_cast<unsigned char>(x % 256) : (text ? 30 : 250);
    p[1] = photo ? static_cast<unsigned char>(y % 256) : (text ? 30 : 250);
    p[2] = photo ? 128 : (text ? 40 : 245);
  }
}

void WriteA3Tiff(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + path);
  std::vector<unsigned char> row(static_cast<std::size_t>(kA3Width) * 3);
  for (int page = 0; page < 3; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kA3Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kA3Height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16u);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(kA3Dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(kA3Dpi));
    for (int y = 0; y < kA3Height; ++y) {
      PaintA3Row(y, row.data());
      TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

// The same pages as JPEG files put into one PDF by img2pdf; false when it is not installed.
bool WriteA3Pdf(const std::string& folder, const std::string& path) {
  std::string command = "img2pdf -o '" + path + "'";
  for (int page = 0; page < 3; ++page) {
    const std::string jpeg = folder + "/a3-" + std::to_string(page) + ".jpg";
    WriteJpeg(jpeg, kA3Width, kA3Height, kA3Dpi, [](int y, unsigned char* row) { PaintA3Row(y, row); });
    command += " '" + jpeg + "'";
  }
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The highest resident memory since the last reset, in megabytes.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

std::string DistFolder() {
  const char* other = std::getenv("FENROWE_BENCH_DIST");
  return other && *other ? other : QUILLON_DIST_DIR;
}

struct Library {
  void* handle = nullptr;
  template <typename T>
  T Get(const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) throw std::runtime_error(std::string("missing ") + name);
    return reinterpret_cast<T>(symbol);
  }
};
}  // namespace

// Argument 0: the sheets are JPEG files, 1: one-page PDF files.
static void BM_ScanBatchOf20A4ColourPagesAt300Dpi(benchmark::State& state) {
  const bool pdf = state.range(0) == 1;
  const std::string extension = pdf ? ".pdf" : ".jpg";
  char pattern[] = "/tmp/fenrowe-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string hld = folder + "/HLD", feeder = folder + "/feeder";
  g_output = folder + "/out";
  fs::copy(DistFolder() + "/HLD", hld, fs::copy_options::recursive);
  fs::create_directories(feeder);
  fs::create_directories(g_output);
  fs::create_directories(folder + "/run");
  fs::permissions(folder + "/run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
  std::ofstream(hld + "/Fenrowe.ini") << "[Feeder]\nFolder = " << feeder << "\n[Log]\nFile = " << folder
                                      << "/Fenrowe.log\n";
  if (pdf) {
    WritePdfSheets(folder + "/sheet" + extension, 1);
  } else {
    WriteSheet(folder + "/sheet" + extension);
  }

  Library library{dlopen((hld + "/Fenrowe.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (!library.handle) throw std::runtime_error(dlerror());
  ScanInitNames names{};
  names.names[0] = "DS-360";
  if (library.Get<decltype(&Init)>("Init")(names) != 0) throw std::runtime_error("Init failed");
  library.Get<decltype(&SetTransferCallback_File)>("SetTransferCallback_File")(OnName, OnFile);
  library.Get<decltype(&SetEndCallback)>("SetEndCallback")(OnEnd);
  ScanParam param;
  std::memset(&param, 0, sizeof param);
  const double corners[8] = {0, 0, 8.27, 0, 8.27, 11.69, 0, 11.69};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
  param.nResolution = kDpi;
  param.nScanMode = kScanModeColor;
  param.nCompressionOption = 75;
  library.Get<decltype(&SetImageParam)>("SetImageParam")(&param, 1);
  auto scan = library.Get<decltype(&Scan)>("Scan");

  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kPages; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/%06d", i);
      fs::copy_file(folder + "/sheet" + extension, feeder + name + extension, fs::copy_options::overwrite_existing);
    }
    g_done = false;
    state.ResumeTiming();
    if (scan() != 0) throw std::runtime_error("Scan failed");
    std::unique_lock lock(g_mutex);
    g_ended.wait(lock, [] { return g_done; });
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPages, benchmark::Counter::kIsRate);
  library.Get<decltype(&UnInit)>("UnInit")();
  dlclose(library.handle);
  fs::remove_all(folder);
}
BENCHMARK(BM_ScanBatchOf20A4ColourPagesAt300Dpi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// Argument 0: the pages come from a TIFF file, 1: from a PDF file.
static void BM_ThreeA3ColourPagesAt600DpiPeakMemory(benchmark::State& state) {
  char pattern[] = "/tmp/fenrowe-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string hld = folder + "/HLD", feeder = folder + "/feeder";
  g_output = folder + "/out";
  fs::copy(DistFolder() + "/HLD", hld, fs::copy_options::recursive);
  fs::create_directories(feeder);
  fs::create_directories(g_output);
  fs::create_directories(folder + "/run");
  fs::permissions(folder + "/run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
  std::ofstream(hld + "/Fenrowe.ini") << "[Feeder]\nFolder = " << feeder << "\nPagesInFlight = 4\n[Log]\nFile = "
                                      << folder << "/Fenrowe.log\n";
  const bool pdf = state.range(0) == 1;
  const std::string sheet = folder + (pdf ? "/a3.pdf" : "/a3.tif");
  if (pdf ? !WriteA3Pdf(folder, sheet) : (WriteA3Tiff(sheet), false)) {
    state.SkipWithError("img2pdf is not installed");
    fs::remove_all(folder);
    return;
  }

  Library library{dlopen((hld + "/Fenrowe.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (!library.handle) throw std::runtime_error(dlerror());
  ScanInitNames names{};
  names.names[0] = "DS-360";
  if (library.Get<decltype(&Init)>("Init")(names) != 0) throw std::runtime_error("Init failed");
  library.Get<decltype(&SetTransferCallback_File)>("SetTransferCallback_File")(OnName, OnFile);
  library.Get<decltype(&SetEndCallback)>("SetEndCallback")(OnEnd);
  ScanParam param;
  std::memset(&param, 0, sizeof param);
  const double corners[8] = {0, 0, 11.69, 0, 11.69, 16.54, 0, 16.54};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
  param.nResolution = kA3Dpi;
  param.nScanMode = kScanModeColor;
  param.nCompressionOption = 75;
  library.Get<decltype(&SetImageParam)>("SetImageParam")(&param, 1);
  auto scan = library.Get<decltype(&Scan)>("Scan");

  double peak = 0;
  int pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Named as loading names a file of three pages, so that the job scans all of them.
    fs::copy_file(sheet, feeder + (pdf ? "/000001.p0-2.pdf" : "/000001.p0-2.tif"), fs::copy_options::overwrite_existing);
    g_done = false;
    ResetPeakMemory();
    state.ResumeTiming();
    const int pagesBefore = g_page;
    if (scan() != 0) throw std::runtime_error("Scan failed");
    std::unique_lock lock(g_mutex);
    g_ended.wait(lock, [] { return g_done; });
    peak = std::max(peak, PeakMegabytes());
    // A job that refuses its pages is quick and small, and measures nothing.
    pages = g_page - pagesBefore;
    if (pages == 0) {
      state.SkipWithError("the job delivered no page");
      break;
    }
  }
  state.counters["peak_mb"] = peak;
  state.counters["pages"] = pages;
  library.Get<decltype(&UnInit)>("UnInit")();
  dlclose(library.handle);
  fs::remove_all(folder);
}
BENCHMARK(BM_ThreeA3ColourPagesAt600DpiPeakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
