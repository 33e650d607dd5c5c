/*
 * Runs the installed OCR engine through OcrEngineBinding under gtest. Each test draws text pages
 * as images, converts them, reads the document back with the DocumentReaders functions and
 * compares its words. The OcrEngine fixture loads and initialises the engine and clears the
 * progress callback before and after each test. Tests that register a callback (ProgressLog,
 * ThreadPeak, Canceller, NoteFolder) share static or global state with it, so that state must be
 * set before the conversion starts. Failure tests compare the folder's names before and after to
 * show that nothing was written.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "DocumentReaders.h"
#include "FileVersion.h"
#include "OcrEngineBinding.h"
#include "ReplacingFile.h"
#include "ResultCodes.h"
#include "TestFolder.h"
#include "TextPage.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kFirstPage = {"Harbour lanterns glow brightly", "seven purple kites"};
const std::vector<std::string> kSecondPage = {"Quiet meadows under winter", "copper bells ring twice"};
const char* const kInstalledTessdata = "/usr/share/tesseract-ocr/5/tessdata";

// Joins the lines with newlines so Words sees the text a recognised page would hold, e.g. both
// lines of kFirstPage give eight words in order.
std::vector<std::string> WordsOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return Words(text);
}

// TESSDATA_PREFIX for the lifetime of the object; the engine is initialised again on both ends.
class TessdataOverride {
 public:
  // Init runs after the variable is set so the engine reads the override; m_init keeps its result
  // for the test to assert.
  TessdataOverride(OcrEngineBinding& engine, const fs::path& folder) : m_engine(engine) {
    setenv("TESSDATA_PREFIX", folder.c_str(), 1);
    m_init = m_engine.Init();
  }
  // Initialising again once the variable is gone puts the engine back on its default data for the
  // tests that follow, whatever this test asserted.
  ~TessdataOverride() {
    unsetenv("TESSDATA_PREFIX");
    m_engine.Init();
  }
  int InitResult() const { return m_init; }

 private:
  OcrEngineBinding& m_engine;
  int m_init = 0;
};

// A tessdata folder of links to installed data files, under the names given.
fs::path LinkedTessdata(const fs::path& folder, const std::map<std::string, std::string>& linkToData) {
  fs::create_directories(folder);
  // Each entry becomes "<link>.traineddata" pointing at "<data>.traineddata" in the installed
  // folder, e.g. {"xyz", "eng"} makes xyz.traineddata lead to eng's data; create_symlink throws if
  // the link already exists, so each folder must be new.
  for (const auto& [link, data] : linkToData)
    fs::create_symlink(fs::path(kInstalledTessdata) / (data + ".traineddata"), folder / (link + ".traineddata"));
  return folder;
}

class OcrEngine : public testing::Test {
 protected:
  void SetUp() override {
    engine = LoadOcrEngine();
    ASSERT_NE(engine, nullptr) << OcrEnginePath() << " not installed or incomplete";
    ASSERT_EQ(engine->Init(), 0);
    // Clears any callback an earlier test left, whose static state may no longer be valid.
    engine->RegProgressBarCallBack(nullptr);
  }
  void TearDown() override {
    if (engine) engine->RegProgressBarCallBack(nullptr);
  }

  std::string Page(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = folder.File(name);
    // An EXPECT rather than an ASSERT, so the path is still returned and a missing image shows up
    // as a failed conversion.
    EXPECT_TRUE(MakeTextPage(path, lines)) << "ImageMagick could not draw " << name;
    return path;
  }

  // The file names in the test's folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) names.insert(entry.path().filename().string());
    return names;
  }

  TestFolder folder;
  OcrEngineBinding* engine = nullptr;
};

TEST_F(OcrEngine, ExportsExactlyTheElevenFunctions) {
  // With --defined-only each line holds three fields, address, type and name, which the loop below
  // reads in threes.
  const auto [symbols, status] = RunCommand("nm -D --defined-only " + Quoted(OcrEnginePath()));
  ASSERT_EQ(status, 0);
  std::set<std::string> exported;
  std::istringstream lines(symbols);
  for (std::string address, type, name; lines >> address >> type >> name;) exported.insert(name);
  const std::set<std::string> expected = {"ZvOCRSDK_Init",
                                          "ZvOCRSDK_UnInit",
                                          "ZvOCRSDK_GetLanguageCount",
                                          "ZvOCRSDK_GetLanguageName",
                                          "ZvOCRSDK_AddFileToRecognizeList",
                                          "ZvOCRSDK_GetRecognizeListCount",
                                          "ZvOCRSDK_RegProgressBarCallBack",
                                          "ZvOCRSDK_SetPreprocessingParameters",
                                          "ZvOCRSDK_SetPdfParameter",
                                          "ZvOCRSDK_ConvertToFile",
                                          "ZvOCRSDK_CancelProcess"};
  EXPECT_EQ(exported, expected);
}

TEST_F(OcrEngine, CarriesAFileVersionThatAsksForUtf8Paths) {
  const std::string path = OcrEnginePath();
  // Each byte of the path becomes one char16_t.
  const std::u16string widePath(path.begin(), path.end());
  std::uint32_t high = 0, low = 0;
  ASSERT_TRUE(GetFileVersion(widePath.c_str(), high, low));
  // high carries the major number in its upper 16 bits and the minor in its lower 16, so
  // 0x00010002 is 1.2 and any version from 1.2 up passes.
  EXPECT_GE(high, 0x00010002u) << "version " << (high >> 16) << "." << (high & 0xFFFF);
}

// The name a language goes by, from the distribution's own description of the package that
// installed its data ("tesseract-ocr language files for Chinese - Simplified"), not from the
// engine's table; "" when no package owns the file.
std::string PackagedLanguageName(const fs::path& data) {
  // dpkg-query -S prints "package: path" for the package owning the file; a non-zero status means
  // no package owns it.
  const auto [owner, found] = RunCommand("dpkg-query -S " + Quoted(data.string()));
  if (found != 0) return {};
  const std::string package = owner.substr(0, owner.find(':'));
  const auto [description, described] = RunCommand("dpkg-query -W -f '${Description}' " + Quoted(package));
  const std::string lead = "language files for ";
  const std::size_t at = description.find(lead);
  if (described != 0 || at == std::string::npos) return {};
  // Worked example: "tesseract-ocr language files for Chinese - Simplified" gives "Chinese -
  // Simplified", cut at the first newline, then " - " becomes a space: "Chinese Simplified".
  std::string name = description.substr(at + lead.size());
  name = name.substr(0, name.find('\n'));
  if (const std::size_t dash = name.find(" - "); dash != std::string::npos) name.replace(dash, 3, " ");
  return name;
}

TEST_F(OcrEngine, ListsInstalledLanguagesByTheirFixedNames) {
  // Every language whose data the distribution installed, but the script detection data, which
  // names no language to recognise.
  std::set<std::string> installed;
  for (const auto& entry : fs::directory_iterator(kInstalledTessdata)) {
    if (entry.path().extension() != ".traineddata" || entry.path().stem() == "osd") continue;
    const std::string name = PackagedLanguageName(entry.path());
    ASSERT_FALSE(name.empty()) << entry.path() << " belongs to no package that names its language";
    installed.insert(name);
  }
  ASSERT_FALSE(installed.empty());
  const std::vector<std::string> listed = engine->LanguageNames();
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), installed);
  // Set equality hides a name listed twice; comparing sizes catches it.
  EXPECT_EQ(listed.size(), installed.size()) << "a language listed twice";
  for (const auto& name : listed) EXPECT_LE(name.size(), 23u) << name;

  struct Case {
    std::map<std::string, std::string> files;  // data file name -> installed data it links to
    std::vector<std::string> names;
  };
  // In the second case xyz and English are linked to eng's data, yet only "Korean" is expected: a
  // file counts only under a name the engine recognises, whatever data it holds.
  const std::vector<Case> cases = {
      {{{"eng", "eng"}, {"deu", "deu"}, {"jpn", "jpn"}}, {"English", "German", "Japanese"}},
      {{{"kor", "kor"}, {"xyz", "eng"}, {"English", "eng"}}, {"Korean"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path data = LinkedTessdata(folder.Path() / ("tessdata" + std::to_string(i)), cases[i].files);
    // Scoped to one iteration, so each case initialises on its own folder and the engine is
    // restored before the next.
    TessdataOverride override(*engine, data);
    ASSERT_EQ(override.InitResult(), 0);
    EXPECT_EQ(engine->LanguageNames(), cases[i].names) << "case " << i;
  }

  int count = -1;
  ASSERT_EQ(engine->GetLanguageCount(&count), 0);
  char16_t name[OCR_LANGUAGE_NAME_CHARS] = u"unchanged";
  // count is one past the last index; the call must fail and leave an empty name rather than
  // "unchanged".
  EXPECT_NE(engine->GetLanguageName(count, name), 0);
  EXPECT_EQ(name[0], u'\0');
  EXPECT_NE(engine->GetLanguageName(-1, name), 0);
}

TEST_F(OcrEngine, FindsTheInstalledDataWhenTheOverrideHoldsNone) {
  const fs::path empty = folder.Path() / "empty";
  fs::create_directories(empty);
  // Set directly, not through TessdataOverride, so the engine is not initialised again after the
  // unset; the next test's SetUp calls Init afresh.
  setenv("TESSDATA_PREFIX", empty.c_str(), 1);
  // With no data in the override, the distribution's folder is still found.
  EXPECT_EQ(engine->Init(), 0);
  unsetenv("TESSDATA_PREFIX");
}

using PageReader = std::vector<std::string> (*)(const std::string&);

TEST_F(OcrEngine, WritesEveryFormatWithEachPageInListOrder) {
  const std::vector<std::string> pages = {Page("one.jpg", kFirstPage), Page("two.png", kSecondPage)};
  // "TXT" checks that the extension is matched whatever its case; out.txt and out.TXT are both
  // expected as separate names below.
  const std::vector<std::pair<std::string, PageReader>> formats = {
      {"txt", &TxtPages}, {"rtf", &RtfPages}, {"xlsx", &XlsxPages}, {"pdf", &PdfPages}, {"TXT", &TxtPages}};
  for (const auto& [extension, reader] : formats) {
    SCOPED_TRACE(extension);
    const std::string output = folder.File("out." + extension);
    ASSERT_EQ(engine->Convert(pages, output), 0);
    // The list must be emptied by each conversion, or pages would pile up across the loop.
    EXPECT_EQ(engine->GetRecognizeListCount(), 0);
    const std::vector<std::string> read = reader(output);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(Words(read[0]), WordsOf(kFirstPage));
    EXPECT_EQ(Words(read[1]), WordsOf(kSecondPage));
  }
  EXPECT_EQ(Names(),
            (std::set<std::string>{"one.jpg", "two.png", "out.txt", "out.rtf", "out.xlsx", "out.pdf", "out.TXT"}));

  const auto [check, status] = RunCommand("qpdf --check " + Quoted(folder.File("out.pdf")));
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(XlsxSheetNames(folder.File("out.xlsx")), (std::vector<std::string>{"Page 1", "Page 2"}));
  // The first sheet's rows, one per recognised line of kFirstPage.
  std::istringstream rows(XlsxPages(folder.File("out.xlsx"))[0]);
  for (const auto& line : kFirstPage) {
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(Words(row), Words(line)) << "a row a text line";
  }
  const std::string text = ReadBytes(folder.File("out.txt"));
  // Two pages are separated by exactly one form feed.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1);
}

TEST_F(OcrEngine, KeepsTextBeyondAsciiInTheTextFormats) {
  const std::vector<std::string> lines = {"Größe Übung Straße", "Märchen für Kinder"};
  const std::string page = Page("de.jpg", lines);
  for (const auto& [extension, reader] :
       std::vector<std::pair<std::string, PageReader>>{{"txt", &TxtPages}, {"rtf", &RtfPages}, {"xlsx", &XlsxPages}}) {
    SCOPED_TRACE(extension);
    const std::string output = folder.File("de." + extension);
    ASSERT_EQ(engine->Convert({page}, output, "German"), 0);
    const std::vector<std::string> read = reader(output);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(Words(read[0]), WordsOf(lines));
  }
  const std::string rtf = ReadBytes(folder.File("de.rtf"));
  EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_NE(rtf.find("Gr\\u246?\\u223?e"), std::string::npos) << rtf;
}

TEST_F(OcrEngine, EmbedsAJpegPageWithItsOwnBytes) {
  const std::string jpeg = Page("scan.jpg", kFirstPage);
  const std::string output = folder.File("scan.pdf");
  ASSERT_EQ(engine->Convert({jpeg}, output), 0);
  const fs::path images = folder.Path() / "images";
  fs::create_directories(images);
  ASSERT_EQ(RunCommand("pdfimages -all " + Quoted(output) + " " + Quoted((images / "img").string())).second, 0);
  // pdfimages -all keeps each image in its stored encoding and names the first img-000.jpg, so
  // equal bytes mean the JPEG was embedded without being encoded again.
  EXPECT_EQ(ReadBytes((images / "img-000.jpg").string()), ReadBytes(jpeg));
  // 1400 pixels at 300 dpi.
  const std::string info = RunCommand("pdfinfo " + Quoted(output)).first;
  // 1400 pixels / 300 dpi * 72 points per inch = 336 points.
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:\s+336 x)"))) << info;
}

// Records the progress reports of a conversion; the first report of each slot waits until
// four slots have reported, which only four slots recognising at once can pass.
struct ProgressLog {
  struct Report {
    int percent, page, value, slot;
    std::thread::id thread;
  };
  std::mutex lock;
  std::condition_variable allStarted;
  std::set<int> startedSlots;
  bool fourAtOnce = false;
  std::vector<Report> reports;

  static ProgressLog* current;
  // Static, since the engine takes a plain function pointer; it reaches the log through current,
  // which must be set before the callback is registered.
  static bool Callback(int percent, int page, int value, int slot) {
    ProgressLog& log = *current;
    std::unique_lock guard(log.lock);
    log.reports.push_back({percent, page, value, slot, std::this_thread::get_id()});
    // Only a slot's 0% report waits, and only until four distinct slots have reported; the
    // 60-second limit turns too few slots into a false fourAtOnce rather than a hang.
    if (percent == 0 && !log.fourAtOnce) {
      log.startedSlots.insert(slot);
      if (log.startedSlots.size() == 4) {
        log.fourAtOnce = true;
        log.allStarted.notify_all();
      } else {
        // wait_for releases the lock while waiting, so other slots can report and reach the count
        // of four.
        log.allStarted.wait_for(guard, std::chrono::seconds(60), [&] { return log.fourAtOnce; });
      }
    }
    return true;
  }
};
ProgressLog* ProgressLog::current = nullptr;

const std::vector<std::string> kPageWords = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};

TEST_F(OcrEngine, RecognisesFourPagesAtOnceAndReportsEachSlot) {
  std::vector<std::string> pages;
  for (const auto& word : kPageWords) pages.push_back(Page(word + ".jpg", {"page " + word + " begins here"}));
  ProgressLog log;
  ProgressLog::current = &log;
  engine->RegProgressBarCallBack(&ProgressLog::Callback);
  for (const auto& page : pages) engine->AddFileToRecognizeList(page.c_str());
  EXPECT_EQ(engine->GetRecognizeListCount(), 8);
  ASSERT_EQ(engine->ConvertToFile(folder.File("all.txt").c_str(), "English"), 0);
  EXPECT_EQ(engine->GetRecognizeListCount(), 0);

  EXPECT_TRUE(log.fourAtOnce);
  std::map<int, std::set<std::thread::id>> threadsOfSlot;
  std::map<int, int> finished;     // page -> reports of 100
  std::map<int, int> idleReports;  // slot -> reports of no page left
  for (const auto& report : log.reports) {
    EXPECT_TRUE(report.slot >= 0 && report.slot <= 3) << report.slot;
    EXPECT_TRUE(report.percent >= 0 && report.percent <= 100) << report.percent;
    EXPECT_TRUE(report.page >= 0 && report.page <= 8) << report.page;
    // Page 0 marks a report from a slot with no page left.
    if (report.page == 0) ++idleReports[report.slot];
    // Every report is expected to carry 8, the number of pages queued here.
    EXPECT_EQ(report.value, 8);
    // Reports must come from the engine's threads, never from the calling thread.
    EXPECT_NE(report.thread, std::this_thread::get_id());
    threadsOfSlot[report.slot].insert(report.thread);
    if (report.percent == 100) ++finished[report.page];
  }
  EXPECT_EQ(threadsOfSlot.size(), 4u);
  for (const auto& [slot, threads] : threadsOfSlot) EXPECT_EQ(threads.size(), 1u) << "slot " << slot;
  for (int page = 1; page <= 8; ++page) EXPECT_EQ(finished[page], 1) << "page " << page;
  // Each of the four slots says exactly once that it is out of pages.
  EXPECT_EQ(idleReports, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(log.reports.back().page, 0) << "a slot's last report says it has no page left";

  const std::vector<std::string> read = TxtPages(folder.File("all.txt"));
  ASSERT_EQ(read.size(), 8u);
  // Each page reads "page <word> begins here", so word 1 is the queued word, e.g. "alpha" on the
  // first page, proving list order.
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(Words(read[i])[1], kPageWords[i]);
}

// The most threads this process ran at any progress report of a conversion.
struct ThreadPeak {
  static std::atomic<int> most;
  static int Count() {
    int threads = 0;
    // /proc/self/task holds one entry per thread of the process.
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++threads;
    return threads;
  }
  static bool Callback(int, int, int, int) {
    const int now = Count();
    // Raises most to now only when now is larger; a failed exchange reloads seen, so the loop ends
    // once most is at least now, whichever thread wins.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    return true;
  }
};
std::atomic<int> ThreadPeak::most{0};

// The program's case: OpenMP is loaded and initialised before main, before anyone could limit
// it, and the environment asks for teams of several threads.
class OcrEngineAfterOpenMp : public OcrEngine {
 protected:
  void SetUp() override {
    // RTLD_NOLOAD returns non-null only when the library is already in the process, in which case
    // OpenMP could not be set up before it.
    if (dlopen(OcrEnginePath().c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr)
      GTEST_SKIP() << "needs a process of its own: the engine was loaded before";
    // The variables are set before libgomp is loaded, since it reads them when it initialises.
    unsetenv("OMP_THREAD_LIMIT");
    setenv("OMP_NUM_THREADS", "4", 1);
    ASSERT_NE(dlopen("libgomp.so.1", RTLD_NOW), nullptr) << dlerror();
    OcrEngine::SetUp();
  }
};

TEST_F(OcrEngineAfterOpenMp, RunsEachRecogniserOnOneThreadWhateverOpenMpWasToldFirst) {
  std::vector<std::string> pages;
  for (const auto& word : kPageWords) pages.push_back(Page(word + ".jpg", {"page " + word + " begins here"}));
  engine->RegProgressBarCallBack(&ThreadPeak::Callback);
  // A sanitizer's runtime starts a thread of its own at the process's first thread.
  std::thread([] {}).join();
  // Counted after the joined thread, so a sanitizer's extra thread is already in the baseline.
  const int before = ThreadPeak::Count();
  ASSERT_EQ(engine->Convert(pages, folder.File("all.pdf")), 0);
  EXPECT_GT(ThreadPeak::most.load(), before) << "no report came from a slot thread";
  // At most four threads above the baseline: one per slot.
  EXPECT_LE(ThreadPeak::most.load(), before + 4) << "four slot threads and nothing else";
}

// The sanitizers' allocators hold freed memory back (quarantine, shadow), so only other builds
// see the process shrink.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFreedMemoryLeavesTheProcess = false;
#else
constexpr bool kFreedMemoryLeavesTheProcess = true;
#endif

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  // 0 when no VmRSS line is found.
  return 0;
}

TEST_F(OcrEngine, GivesItsRecognisersBackWhenIdleAndRecognisesAgainAfterwards) {
  std::vector<std::string> pages;
  for (const auto& word : kPageWords) pages.push_back(Page(word + ".jpg", {"page " + word + " begins here"}));
  const long before = ResidentKb();
  ASSERT_EQ(engine->Convert(pages, folder.File("first.txt")), 0);
  const long loaded = ResidentKb();
  if (kFreedMemoryLeavesTheProcess) {
    // Four models take far more than this; wait for most of them to go.
    ASSERT_GT(loaded - before, 40'000) << "the conversion loaded no models";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Worked example: before 100,000 kB and loaded 300,000 kB means waiting until 200,000 kB or
    // less, polling every 200 ms for up to 120 s.
    while (ResidentKb() > before + (loaded - before) / 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(ResidentKb(), before + (loaded - before) / 2) << "still holding the idle recognisers";
  } else {
    // Only the second conversion's recognisers being made anew can be checked here.
    std::this_thread::sleep_for(std::chrono::seconds(25));
  }
  // This conversion must build its recognisers again after the idle ones were given back.
  ASSERT_EQ(engine->Convert({pages[0], pages[1]}, folder.File("again.txt")), 0);
  const std::vector<std::string> read = TxtPages(folder.File("again.txt"));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(Words(read[1])[1], kPageWords[1]);
}

// Asks the engine to cancel from a thread of its own at the conversion's first report.
struct Canceller {
  static OcrEngineBinding* engine;
  static std::mutex lock;
  static bool cancelled;
  static int finishedPages;
  static bool Callback(int percent, int, int, int) {
    std::lock_guard guard(lock);
    if (!cancelled) {
      // CancelProcess runs on a thread of its own that is joined while the lock is held, so this
      // report returns only after the cancel call does, and later reports skip it.
      std::thread([] { engine->CancelProcess(); }).join();
      cancelled = true;
    }
    // With the cancel at the first report, no page is expected to reach 100%.
    if (percent == 100) ++finishedPages;
    return true;
  }
};
OcrEngineBinding* Canceller::engine = nullptr;
std::mutex Canceller::lock;
bool Canceller::cancelled = false;
int Canceller::finishedPages = 0;

TEST_F(OcrEngine, CancelFromAnotherThreadStopsTheConversionAndWritesNothing) {
  std::vector<std::string> pages;
  for (const auto& word : kPageWords) pages.push_back(Page(word + ".jpg", {"page " + word + " begins here"}));
  Canceller::engine = engine;
  engine->RegProgressBarCallBack(&Canceller::Callback);
  const std::set<std::string> before = Names();
  for (const std::string extension : {"pdf", "xlsx"}) {
    SCOPED_TRACE(extension);
    // Static state is reset for each format, so each conversion cancels at its own first report.
    Canceller::cancelled = false;
    Canceller::finishedPages = 0;
    EXPECT_EQ(engine->Convert(pages, folder.File("cancelled." + extension)), result::kOcrCancelled);
    EXPECT_TRUE(Canceller::cancelled);
    EXPECT_EQ(Canceller::finishedPages, 0);
    EXPECT_EQ(engine->GetRecognizeListCount(), 0);
    EXPECT_EQ(Names(), before);
  }

  // A cancel asked for while nothing converts does not reach the next conversion.
  engine->RegProgressBarCallBack(nullptr);
  // Cancelling with nothing running still returns 0, and the next conversion must run in full.
  EXPECT_EQ(engine->CancelProcess(), 0);
  ASSERT_EQ(engine->Convert({pages[0]}, folder.File("after.txt")), 0);
  EXPECT_EQ(Words(ReadBytes(folder.File("after.txt")))[1], "alpha");
}

// A PNG that is only a signature and a header chunk of the given size.
std::string PngHeaderOnly(const std::string& path, std::uint32_t width, std::uint32_t height) {
  // PNG stores its 32-bit integers big-endian, most significant byte first.
  auto bigEndian = [](std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
  };
  std::string chunk = "IHDR";
  bigEndian(chunk, width);
  bigEndian(chunk, height);
  chunk += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  // The IHDR length of 13 counts only the data after "IHDR": 4 bytes width, 4 height, 5 flags.
  bigEndian(png, 13);
  png += chunk;
  // The CRC covers the chunk type and its data, which is exactly what chunk holds.
  bigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size())));
  // A zero-length IEND chunk with its CRC closes the file.
  png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  std::ofstream(path, std::ios::binary) << png;
  return path;
}

TEST_F(OcrEngine, APageThatCannotBeReadFailsTheConversionAndWritesNothing) {
  const std::string good = Page("good.jpg", kFirstPage);
  std::ofstream(folder.File("empty.jpg"));
  std::ofstream(folder.File("text.jpg")) << "not an image";
  struct Case {
    std::string page;
    int expected;
  };
  // 20000 * 12500 = 250,000,000 pixels, which is allowed, while 16000 * 15626 = 250,016,000 is
  // over the limit.
  const std::vector<Case> cases = {
      {folder.File("missing.jpg"), result::kOcrPageUnreadable},
      {folder.File("empty.jpg"), result::kOcrPageUnreadable},
      {folder.File("text.jpg"), result::kOcrPageUnreadable},
      // 250,000,000 pixels are allowed (this header has no image data to decode) ...
      {PngHeaderOnly(folder.File("limit.png"), 20000, 12500), result::kOcrPageUnreadable},
      // ... a page of more is refused before it is decoded.
      {PngHeaderOnly(folder.File("huge.png"), 16000, 15626), result::kOcrPageTooLarge},
      {PngHeaderOnly(folder.File("widest.png"), 0x7FFFFFFF, 0x7FFFFFFF), result::kOcrPageTooLarge},
  };
  const std::set<std::string> before = Names();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.page);
    for (const std::string extension : {"pdf", "txt"}) {
      // The bad page sits between two good ones, so one unreadable page fails the whole document.
      EXPECT_EQ(engine->Convert({good, test.page, good}, folder.File("out." + extension)), test.expected);
      EXPECT_EQ(engine->GetRecognizeListCount(), 0);
      EXPECT_EQ(Names(), before);
    }
  }
}

TEST_F(OcrEngine, ALanguageNameThatNamesNoInstalledLanguageFails) {
  // Data files named like the wrong names: none of them may be loaded.
  const fs::path data = LinkedTessdata(folder.Path() / "tessdata",
                                       {{"eng", "eng"}, {"Klingon", "eng"}, {"english", "eng"}, {"German", "deu"}});
  TessdataOverride override(*engine, data);
  ASSERT_EQ(override.InitResult(), 0);
  const std::string good = Page("good.jpg", kFirstPage);
  const std::set<std::string> before = Names();
  // Each name differs from "English": other case, data file names, empty, trailing space, a path.
  for (const std::string name : {"Klingon", "english", "eng", "", "English ", "German", "../tessdata/eng"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine->Convert({good}, folder.File("out.txt"), name), result::kOcrUnknownLanguage);
    EXPECT_EQ(engine->GetRecognizeListCount(), 0);
    EXPECT_EQ(Names(), before);
  }
  // The same binding and data still accept "English", so the refusals above came from the names
  // alone.
  EXPECT_EQ(engine->Convert({good}, folder.File("out.txt"), "English"), 0);
}

TEST_F(OcrEngine, AnOutputThatCannotBeWrittenFails) {
  const std::string good = Page("good.jpg", kFirstPage);
  struct Case {
    std::vector<std::string> pages;
    std::string output;
    int expected;
  };
  const std::vector<Case> cases = {
      {{good}, folder.File("out.docx"), result::kOcrUnknownFormat},
      {{good}, folder.File("out"), result::kOcrUnknownFormat},
      {{good}, folder.File("missing/out.txt"), result::kOcrWriteFailed},
      {{}, folder.File("out.txt"), result::kOcrNoPages},
  };
  const std::set<std::string> before = Names();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.output);
    EXPECT_EQ(engine->Convert(test.pages, test.output), test.expected);
    EXPECT_EQ(engine->GetRecognizeListCount(), 0);
    EXPECT_EQ(Names(), before);
  }
}

TEST_F(OcrEngine, AFailedConversionLeavesAnEarlierFileAtThePathAlone) {
  const std::string output = folder.File("kept.txt");
  std::ofstream(output) << "earlier";
  // Only a non-zero result is required, whatever the code.
  EXPECT_NE(engine->Convert({folder.File("missing.jpg")}, output), 0);
  EXPECT_EQ(ReadBytes(output), "earlier");
}

// The engine writes beside the path under a name that carries its writer's stamp, and never
// replaces a file that is at the path by the time the document is complete.
TEST_F(OcrEngine, AFileAtThePathWhenTheDocumentIsDoneStaysAndNothingElseIsLeft) {
  const std::string good = Page("good.jpg", kFirstPage);
  for (const std::string extension : {"txt", "pdf"}) {
    SCOPED_TRACE(extension);
    const std::string output = folder.File("theirs." + extension);
    std::ofstream(output) << "theirs";
    const std::set<std::string> before = Names();
    // A file already at the path means the conversion fails instead of replacing it.
    EXPECT_EQ(engine->Convert({good}, output), result::kOcrWriteFailed);
    EXPECT_EQ(ReadBytes(output), "theirs");
    EXPECT_EQ(Names(), before) << "no partial document stays";
  }
}

// What the folder held each time the engine told of its progress.
std::mutex g_seenLock;
std::vector<std::set<std::string>> g_seen;
fs::path g_watched;

// Called on the engine's threads, so g_seen is guarded by g_seenLock; g_watched must be set before
// registering.
bool NoteFolder(int, int, int, int) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(g_watched)) names.insert(entry.path().filename().string());
  std::lock_guard lock(g_seenLock);
  g_seen.push_back(std::move(names));
  return true;
}

// The program reserves a temporary name beside its output and moves it into place itself: the
// engine writes that name in place, in the format of the output's extension, so the folder
// never holds a second name, nor one a "*.pdf" pattern takes for a finished document.
TEST_F(OcrEngine, WritesANameReservedBesideItsOutputInPlace) {
  const std::string page = Page("page.jpg", kFirstPage);
  const std::vector<std::pair<std::string, PageReader>> formats = {
      {"txt", &TxtPages}, {"rtf", &RtfPages}, {"xlsx", &XlsxPages}, {"pdf", &PdfPages}};
  const auto reserve = [&](const std::string& target) {
    ReplacingFile reserved(folder.File(target), ".part", ReplacingFile::Existing::kKeep);
    EXPECT_TRUE(reserved.Open(0666));
    // Detach gives back the path of the file Open created, which Convert then writes.
    return reserved.Detach();
  };
  g_watched = folder.Path();
  engine->RegProgressBarCallBack(&NoteFolder);
  for (const auto& [extension, reader] : formats) {
    SCOPED_TRACE(extension);
    const std::string temporary = reserve("doc." + extension);
    const std::string name = fs::path(temporary).filename().string();
    {
      std::lock_guard lock(g_seenLock);
      g_seen.clear();
    }
    ASSERT_EQ(engine->Convert({page}, temporary), 0);
    // Only the page and the reserved name: nothing else was created beside it.
    EXPECT_EQ(Names(), (std::set<std::string>{"page.jpg", name}));
    std::lock_guard lock(g_seenLock);
    ASSERT_FALSE(g_seen.empty());
    // At every progress report the folder held just those two names.
    for (const auto& seen : g_seen) EXPECT_EQ(seen, (std::set<std::string>{"page.jpg", name}));
    const std::vector<std::string> read = reader(temporary);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(Words(read[0]), WordsOf(kFirstPage));
    // Removed so the next format starts with only page.jpg in the folder.
    fs::remove(temporary);
  }
  engine->RegProgressBarCallBack(nullptr);
  const std::string temporary = reserve("titled.pdf");
  ASSERT_EQ(engine->Convert({page}, temporary), 0);
  const auto [info, status] = RunCommand("pdfinfo " + Quoted(temporary));
  // The title is expected as "titled", the reserved target's stem, not the temporary file's name.
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +titled\n"))) << info;
}

}  // namespace
