/*
 * Tests batch scanning through the loaded hardware layer, with image and PDF files in a feeder
 * folder scanned as sheets. Each test calls Start to load and initialise the layer for a model and
 * register its callbacks, then sets image parameters, calls Scan and waits for the "end" callback
 * in CallbackLog. Scan returns before the pages are done, because the pages arrive on the
 * library's own threads. The tests then check the reported files, their decoded pixels, the "bar0"
 * reasons, the end value and what is left in the feeder. g_api gives plain function hooks, which
 * run inside the file callback, the fixture's api.
 */
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FenroweLibrary.h"
#include "HostileFiles.h"
#include "ImageFiles.h"
#include "MissingTool.h"

namespace fs = std::filesystem;

namespace {
// Points at the running fixture's api, so that captureless hooks such as StopAfterSomeFiles and
// the cancel lambda can call CancelScan; SetUp sets it, so it is valid only inside a BatchTest.
FenroweApi* g_api = nullptr;

// Builds parameters from a zeroed ScanParam, so every field not set here is 0 (no rotation, no
// automatic size, no brightness change). The paper is given as four x,y corners in inches,
// clockwise from the top left: A5 gives (0,0), (5.83,0), (5.83,8.27), (0,8.27). The resolution is
// narrowed to uint16_t.
ScanParam Param(int mode, double width, double height, int dpi) {
  ScanParam param;
  std::memset(&param, 0, sizeof param);
  param.nScanMode = mode;
  const double corners[8] = {0, 0, width, 0, width, height, 0, height};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
  param.nResolution = static_cast<uint16_t>(dpi);
  param.nCompressionOption = 90;
  param.nThreshold = 128;
  return param;
}

// A5 in inches: 5.83 × 100 dpi = 583 columns and 8.27 × 100 = 827 rows, the page size expected
// whenever A5 is scanned at 100 dpi.
constexpr double kA5Width = 5.83, kA5Height = 8.27;
constexpr int kA5Columns = 583, kA5Rows = 827;  // at 100 dpi

// Adds starting the layer for a model and a scan-and-wait helper to FenroweTest. Settings must be
// written before Start, since the tests that change them call WriteSettings first.
class BatchTest : public FenroweTest {
 protected:
  // Publishes the api after the base set-up, so hooks can reach it.
  void SetUp() override {
    FenroweTest::SetUp();
    g_api = &api;
  }

  // A failed ASSERT here returns only from Start, not from the calling test.
  void Start(const std::string& model) {
    Load();
    ASSERT_EQ(InitWith({model.c_str()}), 0);
    RegisterScanCallbacks();
  }

  // Feeder pages of one grey level each, so the order of the output shows.
  void FillFeeder(const std::vector<std::uint8_t>& levels, const std::vector<Square>& squares = {}) {
    // Names run sheet01, sheet02, … with two digits, so name order equals fill order up to 99
    // sheets. The order tests rely on that, and it puts the sheet02 that some tests write second.
    // Every page gets the same squares.
    int n = 0;
    for (const auto level : levels) {
      char name[32];
      std::snprintf(name, sizeof name, "/sheet%02d.png", ++n);
      WritePng(m_feeder + name, kA5Columns, kA5Rows, level, squares);
    }
  }

  // `hook` runs in the file callback of every page.
  void ScanAndWait(const ScanParam& param, const std::string& extension, void (*hook)() = nullptr) {
    // Reset before each batch, so Events and WaitFor see only this batch's callbacks.
    CallbackLog::Instance().Reset(m_output, extension);
    // Set on every call, so the default nullptr clears a hook left by an earlier batch.
    CallbackLog::Instance().SetFileHook(hook);
    // SetImageParam takes a non-const pointer, hence the copy of the const parameters.
    ScanParam copy = param;
    ASSERT_EQ(api.SetImageParam(&copy, 1), 0);
    ASSERT_EQ(api.Scan(), 0);
    // Scan has only started the batch; the pages come on the library's threads until the "end"
    // callback.
    ASSERT_TRUE(CallbackLog::Instance().WaitFor("end"));
  }

  // The text of each "file" callback, in arrival order.
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const auto& event : CallbackLog::Instance().Events("file")) files.push_back(event.text);
    return files;
  }

  // Scans the feeder's sheets of `levels` with `write`'s sheet02 among them: that second page
  // must be an unreadable page, the first one kept, the process below 300 MB throughout.
  void ScanAnUnreadableSecondSheet(const std::vector<std::uint8_t>& levels,
                                   const std::function<void(const std::string&)>& write) {
    // Sheets left by an earlier case stay in the feeder, since an unreadable page is not taken
    // out, so the feeder is emptied first.
    for (const auto& name : FeederFiles()) fs::remove(m_feeder + "/" + name);
    FillFeeder(levels);
    write(m_feeder + "/sheet02");
    // Colour at 600 dpi makes A5 pages of 3498 by 4962 pixels (5.83 × 600, 8.27 × 600), large
    // enough for the memory bound to mean something.
    ScanAndWait(Param(kScanModeColor, kA5Width, kA5Height, 600), "jpg");
    // The peak is only checked in builds where resident memory is measured.
    if (kResidentMemoryIsMeasured) {
      EXPECT_LT(PeakMegabytes(), 300);
    }
    EXPECT_EQ(Files().size(), 1u);
    const auto reasons = CallbackLog::Instance().Events("bar0");
    ASSERT_EQ(reasons.size(), 1u);
    // The reason is -21 and the page is 2, because sheet01 was scanned as page 1 and kept as the
    // one file.
    EXPECT_EQ(reasons[0].a, -21);
    EXPECT_EQ(reasons[0].b, 2);
    EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 0);
  }
};

// One scan mode with its output extension and the channels and bit depth Decode should report. For
// colour BMP that is 24 and for colour JPEG 8.
struct ModeCase {
  int mode;
  const char* extension;
  int channels;
  int bitDepth;
};
}  // namespace

// Runs three sheets of levels 40, 110 and 200 through every mode and format pair. Each batch must
// end once, last and with value 1. Every callback must come from a thread other than the test's,
// and the pages must keep feeder order. Each batch must also empty the feeder.
TEST_F(BatchTest, ThreeFeederPagesArriveInOrderOnTheLibrarysThreads) {
  Start("DS-360");
  const ModeCase cases[] = {{kScanModeColor, "jpg", 3, 8},      {kScanModeGray, "jpg", 1, 8},
                            {kScanModeBlackWhite, "png", 1, 1}, {kScanModeColor, "bmp", 3, 24},
                            {kScanModeGray, "png", 1, 8},       {kScanModeBlackWhite, "bmp", 1, 1}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " mode " + std::to_string(c.mode));
    FillFeeder({40, 110, 200});
    // HavePaper is 0 while the feeder holds sheets and -13 once it is empty, as checked after the
    // batch.
    ASSERT_EQ(api.HavePaper(), 0);
    ScanAndWait(Param(c.mode, kA5Width, kA5Height, 100), c.extension);
    const auto events = CallbackLog::Instance().Events();
    ASSERT_EQ(events.back().kind, "end");
    EXPECT_EQ(events.back().value, 1);
    EXPECT_EQ(CallbackLog::Instance().Events("end").size(), 1u);
    std::vector<std::string> names;
    std::size_t filesSoFar = 0;
    for (const auto& event : events) {
      EXPECT_NE(event.thread, std::this_thread::get_id()) << event.kind;
      if (event.kind == "name") names.push_back(event.text);
      // A file is reported only after its name was asked for.
      if (event.kind == "file") {
        // The k-th file callback must come after at least k name callbacks.
        EXPECT_LE(++filesSoFar, names.size());
      }
    }
    ASSERT_EQ(Files(), names);
    ASSERT_EQ(names.size(), 3u);
    // One "bar3" event per page.
    EXPECT_EQ(CallbackLog::Instance().Events("bar3").size(), 3u);
    const int expectedLevels[] = {40, 110, 200};
    for (std::size_t i = 0; i < names.size(); ++i) {
      const DecodedImage image = Decode(names[i]);
      EXPECT_EQ(image.width, kA5Columns);
      EXPECT_EQ(image.height, kA5Rows);
      EXPECT_EQ(image.channels, c.channels);
      EXPECT_EQ(image.bitDepth, c.bitDepth);
      // Grey levels are compared only when Decode filled grey values, within 6 levels of the
      // sheet's own.
      if (c.mode != kScanModeBlackWhite && image.grey.size()) {
        EXPECT_NEAR(image.At(kA5Columns / 2, kA5Rows / 2), expectedLevels[i], 6) << names[i];
      }
      if (c.mode == kScanModeBlackWhite && std::string(c.extension) == "png") {
        // With the threshold of 128 from Param, levels 40 and 110 turn black (0) and 200 turns
        // white (255).
        EXPECT_EQ(image.At(10, 10), i < 2 ? 0 : 255) << names[i];
      }
    }
    EXPECT_TRUE(FeederFiles().empty());
    EXPECT_EQ(api.HavePaper(), -13);
  }
}

// Each page is white with a 100-pixel black square at its top left. The square's fields are x, y,
// side and then its colour, as in the one-inch test below. The square must end up in the case's
// corner, with the two sides swapped on a quarter turn (827 by 583).
TEST_F(BatchTest, RotationAndMirrorMoveTheMarkedCorner) {
  Start("DS-360");
  struct Case {
    int rotation;
    bool mirror;
    bool quarterTurn;
    bool right, bottom;  // where the marked corner ends up
  };
  const Case cases[] = {{kScanRotateNone, false, false, false, false},
                        {kScanRotate90Cw, false, true, true, false},
                        {kScanRotate180, false, false, true, true},
                        {kScanRotate90Ccw, false, true, false, true},
                        {kScanRotateNone, true, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rotation " + std::to_string(c.rotation) + (c.mirror ? " mirrored" : ""));
    FillFeeder({255}, {{0, 0, 100, 0, 0, 0}});
    ScanParam param = Param(kScanModeGray, kA5Width, kA5Height, 100);
    param.nRotation = c.rotation;
    param.bMirrorHorizontal = c.mirror;
    ScanAndWait(param, "png");
    ASSERT_EQ(Files().size(), 1u);
    const DecodedImage image = Decode(Files()[0]);
    EXPECT_EQ(image.width, c.quarterTurn ? kA5Rows : kA5Columns);
    EXPECT_EQ(image.height, c.quarterTurn ? kA5Columns : kA5Rows);
    // Ten pixels in from the expected corner must be dark, and the point mirrored through the
    // centre must be paper.
    const int x = c.right ? image.width - 10 : 10;
    const int y = c.bottom ? image.height - 10 : 10;
    EXPECT_LT(image.At(x, y), 30);
    EXPECT_GT(image.At(image.width - 1 - x, image.height - 1 - y), 220);
  }
}

// Each case changes the parameters for a page of level 120 and checks the centre and the pixel at
// (5,5). Inverting gives 255 − 120 = 135. A threshold of 100 is below 120, so the page turns
// white, and a threshold of 200 turns it black.
TEST_F(BatchTest, InvertBrightnessThresholdAndEdgeFillShapeThePixels) {
  Start("DS-360");
  struct Case {
    const char* what;
    void (*change)(ScanParam&);
    int expectedCentre;  // of a mid-grey (120) page
    int expectedCorner;
  };
  const Case cases[] = {
      {"invert", [](ScanParam& p) { p.bInvert = 1; }, 135, 135},
      {"brighter", [](ScanParam& p) { p.nBrightness = 50; }, 184, 184},
      {"threshold below", [](ScanParam& p) { p.nScanMode = kScanModeBlackWhite, p.nThreshold = 100; }, 255, 255},
      {"threshold above", [](ScanParam& p) { p.nScanMode = kScanModeBlackWhite, p.nThreshold = 200; }, 0, 0},
      {"black edge",
       [](ScanParam& p) {
         // Edge correction over 10 at the top and left, so (5,5) lies in the filled band and is
         // expected at 0 while the centre keeps its 120.
         p.bEdgeCorrection = 1, p.nEdgeFillColor[0] = p.nEdgeFillColor[1] = p.nEdgeFillColor[2] = 255;
         p.nFillAreaUp = p.nFillAreaLeft = 10;
       },
       120, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillFeeder({120});
    ScanParam param = Param(kScanModeGray, kA5Width, kA5Height, 100);
    c.change(param);
    ScanAndWait(param, "png");
    ASSERT_EQ(Files().size(), 1u);
    const DecodedImage image = Decode(Files()[0]);
    EXPECT_NEAR(image.At(image.width / 2, image.height / 2), c.expectedCentre, 3);
    EXPECT_NEAR(image.At(5, 5), c.expectedCorner, 3);
  }
}

// Runs once keeping and once dropping blank pages. The three sheet files of levels 30, 60 and 90
// make two duplex sheets: 30 front and 60 back, then 90 front with a blank back. Every file also
// carries a white 100-pixel square at (200,200). Keeping gives 4 files with files[3] blank;
// dropping gives 3.
TEST_F(BatchTest, DuplexSheetsGiveFrontAndBackAndBlankBacksCanBeDropped) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropping blank pages" : "keeping blank pages");
    // The setting is read at start, so the instance from the previous round is uninitialised and
    // unloaded before new settings and a fresh Start.
    if (m_handle) api.UnInit(), dlclose(m_handle), m_handle = nullptr;
    WriteSettings({{"Feeder.DropBlankPages", drop ? "1" : "0"}});
    Start("DS-360");
    // Source 1 is the one these tests use for front and back pages.
    ASSERT_EQ(api.SetScanSource(1), 0);
    FillFeeder({30, 60, 90}, {{200, 200, 100, 255, 255, 255}});
    ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "jpg");
    EXPECT_EQ(CallbackLog::Instance().Events("end").back().value, 1);
    const auto files = Files();
    ASSERT_EQ(files.size(), drop ? 3u : 4u);
    EXPECT_NEAR(Decode(files[1]).At(10, 10), 60, 6);  // the back of the first sheet
    if (!drop) {
      EXPECT_GT(Decode(files[3]).At(kA5Columns / 2, kA5Rows / 2), 245);
    }
    EXPECT_TRUE(FeederFiles().empty());
  }
}

// Twenty A4 colour sheets at 300 dpi, with the hook cancelling on the first file callback. The
// batch must end with 0 after 1 to 19 pages. The pages not reported must still wait in the feeder,
// so HavePaper stays 0.
TEST_F(BatchTest, CancelInTheMiddleEndsWithFalseAndKeepsTheRestInTheFeeder) {
  Start("DS-360");
  std::vector<std::uint8_t> levels(20, 128);
  FillFeeder(levels);
  CallbackLog::Instance().Reset(m_output, "jpg");
  ScanParam param = Param(kScanModeColor, 8.27, 11.69, 300);
  ASSERT_EQ(api.SetImageParam(&param, 1), 0);
  // A captureless lambda converts to the plain function pointer SetFileHook takes, so it reaches
  // the api through g_api.
  CallbackLog::Instance().SetFileHook([] { g_api->CancelScan(); });
  ASSERT_EQ(api.Scan(), 0);
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("end"));
  EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 0);
  const auto files = Files();
  ASSERT_GE(files.size(), 1u);
  ASSERT_LT(files.size(), 20u);
  // Only reported pages are left in the output folder; every other sheet is still waiting.
  std::size_t written = 0;
  for (const auto& entry : fs::directory_iterator(m_output)) written += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(written, files.size());
  EXPECT_EQ(FeederFiles().size(), 20 - files.size());
  EXPECT_EQ(api.HavePaper(), 0);
}

// A paced feeder takes its sheets an interval apart, so a stop that another thread sends once
// the first page is in meets a running batch, however long the stop takes to come.
TEST_F(BatchTest, APacedFeederHoldsTheBatchForAStopFromOutside) {
  // 120 sheets a minute is one every 500 ms, the interval used in the time bound below.
  WriteSettings({{"Feeder.SheetsPerMinute", "120"}});
  Start("DS-360");
  constexpr std::size_t kSheets = 10;
  FillFeeder(std::vector<std::uint8_t>(kSheets, 128));
  CallbackLog::Instance().Reset(m_output, "jpg");
  ScanParam param = Param(kScanModeGray, kA5Width, kA5Height, 100);
  ASSERT_EQ(api.SetImageParam(&param, 1), 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(api.Scan(), 0);
  // The stop comes from the test's thread once the first page is reported.
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("file"));
  EXPECT_EQ(api.CancelScan(), 0);
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("end"));
  EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 0);
  const std::size_t scanned = Files().size();
  EXPECT_GE(scanned, 1u);
  EXPECT_LT(scanned, kSheets);
  EXPECT_EQ(FeederFiles().size(), kSheets - scanned);
  // The pace is a lower bound on the batch's time: n sheets took at least n - 1 intervals.
  EXPECT_GE(std::chrono::steady_clock::now() - start, (scanned - 1) * std::chrono::milliseconds(500));
}

// Scan is refused with -9 before any parameters and again while the batch of six sheets started
// just before is still running. Once the feeder is empty, HavePaper and Scan both give -13.
TEST_F(BatchTest, ScanIsRefusedWhileABatchRunsAndWithoutParameters) {
  Start("DS-360");
  FillFeeder({128, 128, 128, 128, 128, 128});
  EXPECT_EQ(api.Scan(), -9);  // no image parameters yet
  ScanParam param = Param(kScanModeColor, 8.27, 11.69, 300);
  ASSERT_EQ(api.SetImageParam(&param, 1), 0);
  CallbackLog::Instance().Reset(m_output, "jpg");
  ASSERT_EQ(api.Scan(), 0);
  EXPECT_EQ(api.Scan(), -9);
  ASSERT_TRUE(CallbackLog::Instance().WaitFor("end"));
  EXPECT_EQ(api.HavePaper(), -13);
  EXPECT_EQ(api.Scan(), -13);
}

// With the sample pages setting, an empty feeder still has paper and yields three pages. The first
// is read by tesseract, which is skipped when not installed, and must contain two known phrases.
TEST_F(BatchTest, AnEmptyFeederScansReadableSamplePagesWhenTheSettingsSaySo) {
  WriteSettings({{"Feeder.SamplePages", "1"}});
  Start("DS-360");
  ASSERT_EQ(api.HavePaper(), 0);
  ScanAndWait(Param(kScanModeGray, 8.27, 11.69, 300), "png");
  const auto files = Files();
  ASSERT_EQ(files.size(), 3u);
  const std::string tesseract = "/usr/bin/tesseract";
  struct stat info {};
  if (stat(tesseract.c_str(), &info) != 0) SKIP_WITHOUT_TOOL("no tesseract to read the page");
  // Without a limit OpenMP makes tesseract crawl on a busy machine.
  setenv("OMP_THREAD_LIMIT", "1", 1);
  int status = 0;
  // Tesseract adds .txt to the output base, hence the file read below is ocr.txt.
  const std::string command = tesseract + " " + files[0] + " " + m_folder + "/ocr >/dev/null 2>&1";
  status = std::system(command.c_str());
  ASSERT_EQ(status, 0);
  std::ifstream in(m_folder + "/ocr.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Quarterly Report"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("quick brown fox"), std::string::npos) << text.str();
}

// A 300 by 300 image at 300 dpi is one inch, so at 100 dpi it covers 100 pixels from the origin,
// and its 150-pixel dark corner covers 50. Hence (45,45) is dark, (55,55) is the image's white and
// (300,400) the backing.
TEST_F(BatchTest, AnImageLiesAtTheScannersOriginAtItsOwnResolution) {
  Start("DS-360");
  // One inch square at 300 dpi, dark in its top-left half inch.
  WriteJpeg(m_feeder + "/inch.jpg", 300, 300, 255, 300, {{0, 0, 150, 0, 0, 0}});
  ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "png");
  ASSERT_EQ(Files().size(), 1u);
  DecodedImage image = Decode(Files()[0]);
  EXPECT_EQ(image.width, kA5Columns);
  EXPECT_LT(image.At(45, 45), 30);     // inside the half inch
  EXPECT_GT(image.At(55, 55), 220);    // beyond it: paper
  EXPECT_GT(image.At(300, 400), 220);  // beyond the image: the scanner's white backing

  // With the automatic size the page is as large as the image.
  WriteJpeg(m_feeder + "/card.jpg", 400, 300, 90, 100);
  ScanParam automatic = Param(kScanModeGray, 8.5, 14, 100);
  automatic.bAutoSize = 1;
  ScanAndWait(automatic, "png");
  ASSERT_EQ(Files().size(), 1u);
  image = Decode(Files()[0]);
  EXPECT_EQ(image.width, 400);
  EXPECT_EQ(image.height, 300);
}

// 1200 dpi is asked for a 3.5 by 2 inch page and 2100 by 1200 pixels come out, which is 600 dpi ×
// 3.5 and 600 × 2.
TEST_F(BatchTest, AResolutionAboveTheModelsMaximumIsScannedAtTheMaximum) {
  Start("DS-360");
  FillFeeder({128});
  ScanAndWait(Param(kScanModeGray, 3.5, 2, 1200), "jpg");
  ASSERT_EQ(Files().size(), 1u);
  const DecodedImage image = Decode(Files()[0]);
  EXPECT_EQ(image.width, 2100);
  EXPECT_EQ(image.height, 1200);
}

// The PDF is made from an A5 image of level 70 at 100 dpi and put in the feeder by the tool's load
// command. It must scan to 583 columns with its level kept and leave the feeder empty.
TEST_F(BatchTest, APdfPageInTheFeederIsScannedLikePaper) {
  struct stat info {};
  if (stat("/usr/bin/img2pdf", &info) != 0) SKIP_WITHOUT_TOOL("img2pdf not installed");
  Start("DS-360");
  // img2pdf gives the page the image's size at its resolution: A5 at 100 dpi.
  WritePng(m_folder + "/a5.png", kA5Columns, kA5Rows, 70);
  const std::string pdf = m_folder + "/a5.pdf";
  ASSERT_EQ(std::system(("/usr/bin/img2pdf --imgsize 100dpi " + m_folder + "/a5.png -o " + pdf).c_str()), 0);
  int status = 0;
  RunTool({"load", pdf}, status);
  ASSERT_EQ(status, 0);
  ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "jpg");
  ASSERT_EQ(Files().size(), 1u);
  const DecodedImage image = Decode(Files()[0]);
  EXPECT_EQ(image.width, kA5Columns);
  EXPECT_NEAR(image.At(kA5Columns / 2, kA5Rows / 2), 70, 8);
  EXPECT_TRUE(FeederFiles().empty());
}

// sheet02.jpg holds bytes that cannot be read as a page. The batch ends with 0 after sheet01's one
// file, and only the unreadable sheet remains in the feeder.
TEST_F(BatchTest, AnUnreadablePageEndsTheBatchWithFalseAndStaysInTheFeeder) {
  Start("DS-360");
  FillFeeder({128});
  { std::ofstream(m_feeder + "/sheet02.jpg", std::ios::binary) << "\xFF\xD8\xFF truncated"; }
  ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "jpg");
  EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 0);
  EXPECT_EQ(Files().size(), 1u);
  EXPECT_EQ(FeederFiles(), std::vector<std::string>{"sheet02.jpg"});
}

namespace {
// Four bytes, most significant first: 13 gives 0, 0, 0, 13.
std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// A PNG whose header declares `side` by `side` pixels and that holds no picture at all.
std::string PngDeclaring(std::uint32_t side) {
  // The IHDR data is 13 bytes, two 4-byte sides and five more, matching the length written before
  // the chunk.
  std::string ihdr = "IHDR" + BigEndian(side) + BigEndian(side) + std::string("\x08\x02\x00\x00\x00", 5);
  // zlib's crc32 over a chunk's type and data, as each PNG chunk ends with.
  const auto crc = [](const std::string& chunk) {
    return BigEndian(static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<unsigned>(chunk.size()))));
  };
  // Signature, IHDR, then an empty IEND chunk of length 0, with no image data chunk in between.
  return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + ihdr + crc(ihdr) + BigEndian(0) + "IEND" +
         crc("IEND");
}
}  // namespace

// Each case puts a bad sheet00 before a readable sheet01. Two scans in a row must each report it
// as page 1 with reason -21, end with 0, write no file and leave both sheets. After the bad sheet
// is removed, a scan must give sheet01 at level 128.
TEST_F(BatchTest, AnUnreadableFirstSheetIsReportedAtEveryScanUntilItIsTakenOut) {
  Start("DS-360");
  struct Case {
    const char* what;
    const char* name;
    std::string content;
    bool unreadableLink;
  };
  const Case cases[] = {
      {"an empty file", "sheet00.jpg", "", false},
      {"a JPEG of its header alone", "sheet00.jpg",
       std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22), false},
      {"a PNG declaring 100000 by 100000 pixels", "sheet00.png", PngDeclaring(100000), false},
      {"a link to a file the user cannot read", "sheet00.jpg", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The superuser reads every file.
    if (c.unreadableLink && geteuid() == 0) continue;
    const std::string bad = m_feeder + "/" + c.name;
    if (c.unreadableLink) {
      WriteJpeg(m_folder + "/locked.jpg", 100, 100, 128, 100);
      // No permission bits at all, so a non-root reader is refused through the link.
      fs::permissions(m_folder + "/locked.jpg", fs::perms::none);
      fs::create_symlink(m_folder + "/locked.jpg", bad);
    } else {
      std::ofstream(bad, std::ios::binary) << c.content;
    }
    FillFeeder({128});
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("scan " + std::to_string(attempt));
      ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "jpg");
      const auto reasons = CallbackLog::Instance().Events("bar0");
      ASSERT_EQ(reasons.size(), 1u);
      EXPECT_EQ(reasons[0].a, -21);
      EXPECT_EQ(reasons[0].b, 1);
      EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 0);
      EXPECT_TRUE(Files().empty());
      EXPECT_EQ(FeederFiles(), (std::vector<std::string>{c.name, "sheet01.png"}));
    }
    // Removes the link only; the locked file stays outside the feeder.
    fs::remove(bad);
    ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "jpg");
    EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 1);
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_NEAR(Decode(Files()[0]).At(kA5Columns / 2, kA5Rows / 2), 128, 3);
    EXPECT_TRUE(FeederFiles().empty());
  }
}

// The reason must be the event just before "end" and the only "bar0". An unreadable second sheet
// gives -21 on page 2. An output folder that does not exist gives -9 on page 1.
TEST_F(BatchTest, AFailedPageIsReportedWithItsReasonBeforeTheEnd) {
  Start("DS-360");
  struct Case {
    const char* what;
    bool unreadableSecondSheet;
    bool missingOutputFolder;
    int reason;
    int page;
  };
  const Case cases[] = {{"unreadable second sheet", true, false, -21, 2},
                        {"page file not writable", false, true, -9, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : FeederFiles()) fs::remove(m_feeder + "/" + name);
    FillFeeder({128});
    if (c.unreadableSecondSheet) {
      std::ofstream(m_feeder + "/sheet02.jpg", std::ios::binary) << "\xFF\xD8\xFF truncated";
    }
    // The log is reset with a folder that is never created, so writing the first page fails.
    CallbackLog::Instance().Reset(c.missingOutputFolder ? m_output + "/missing" : m_output, "jpg");
    ScanParam param = Param(kScanModeGray, kA5Width, kA5Height, 100);
    ASSERT_EQ(api.SetImageParam(&param, 1), 0);
    ASSERT_EQ(api.Scan(), 0);
    ASSERT_TRUE(CallbackLog::Instance().WaitFor("end"));
    const auto events = CallbackLog::Instance().Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().kind, "end");
    EXPECT_EQ(events.back().value, 0);
    const CallbackEvent& reason = events[events.size() - 2];
    EXPECT_EQ(reason.kind, "bar0");
    EXPECT_EQ(reason.a, c.reason);
    EXPECT_EQ(reason.b, c.page);
    EXPECT_EQ(CallbackLog::Instance().Events("bar0").size(), 1u);
  }
}

// Each sheet declares a size far beyond A5, and each must end as an unreadable page 2, with the
// memory bound checked where it is measured.
TEST_F(BatchTest, ASheetDeclaringAHugeSizeIsAnUnreadablePageWithinBoundedMemory) {
  Start("DS-360");
  struct Case {
    const char* what;
    void (*write)(const std::string& path);
  };
  const Case cases[] = {
      {"progressive JPEG of 20000 x 12000", [](const std::string& p) { WriteJpegDeclaring(p, 20000, 12000, true); }},
      {"JPEG of 60000 x 60000", [](const std::string& p) { WriteJpegDeclaring(p, 60000, 60000, true); }},
      {"PDF page of 5000 points", [](const std::string& p) { WritePdfDeclaring(p, 5000); }},
      {"PDF page of a progressive JPEG of 20000 x 12000",
       [](const std::string& p) { WriteJpegPdfDeclaring(p, 20000, 12000, true); }},
      {"PDF page of a JPEG of 60000 x 60000", [](const std::string& p) { WriteJpegPdfDeclaring(p, 60000, 60000, false); }},
      {"LZW TIFF of 25000 x 10000", [](const std::string& p) { WriteTiffDeclaring(p, 25000, 10000, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanAnUnreadableSecondSheet({128}, c.write);
  }
}

// Under AddressSanitizer the page helpers go without their own allocation functions and the
// sanitizer bounds each at a gigabyte, so one hostile page at a time is enough there; and what
// the batch frees stays resident in its quarantine, so no peak there says what the code holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeaksAreMeaningful = false;
#else
// Peaks are checked only outside AddressSanitizer and where resident memory is measured.
constexpr bool kPeaksAreMeaningful = kResidentMemoryIsMeasured;
#endif
// Four hostile copies where peaks are checked, one otherwise.
constexpr int kHostileCopies = kPeaksAreMeaningful ? 4 : 1;

// Each kind of hostile PDF is fed as the first sheets, ahead of a readable sheet01. No file may be
// written, page 1 must be reported with -21, and the batch must end with 0. Each helper process
// must stay below 300 MB and all together below 600 MB.
TEST_F(BatchTest, HostilePdfPagesInFlightAreUnreadablePagesWithinBoundedMemory) {
  // The page helper's memory is bounded by its resident memory under ThreadSanitizer, whose
  // shadow makes that bound meaningless.
  if (!kResidentMemoryIsMeasured) GTEST_SKIP() << "resident memory is not measured in this build";
  Start("DS-360");
  struct Case {
    const char* what;
    HostilePdf kind;
  };
  const Case cases[] = {
      {"content inflating to 1.5 GB of blanks", HostilePdf::ContentBomb},
      {"page object in an object stream inflating to 1 GB", HostilePdf::ObjectStreamBomb},
      {"5 million nested saves", HostilePdf::NestedSaves},
      {"JPEG 2000 image of 10000 x 10000", HostilePdf::Jpeg2000},
      {"progressive JPEG of 16000 x 15000 under a line", HostilePdf::JpegUnderALine},
      {"resources naming 2 million objects", HostilePdf::ManyResources},
      {"cross-reference stream declaring 50 million objects", HostilePdf::HugeXrefStream},
  };
  const std::string hostile = m_folder + "/hostile.pdf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : FeederFiles()) fs::remove(m_feeder + "/" + name);
    WriteHostilePdf(hostile, c.kind);
    // The copies come first, so that all four pages in flight are hostile at once.
    std::vector<std::string> sheets;
    for (int i = 1; i <= kHostileCopies; ++i) {
      sheets.push_back("hostile" + std::to_string(i));
      // Hard links give the feeder several names for one file on disk; "hostile" sorts before
      // "sheet01.png".
      fs::create_hard_link(hostile, m_feeder + "/" + sheets.back());
    }
    sheets.push_back("sheet01.png");
    // Only the links remain in the feeder; the original name is dropped.
    fs::remove(hostile);
    WritePng(m_feeder + "/sheet01.png", kA5Columns, kA5Rows, 128);
    {
      // Measures the process tree while it lives, so the scope ends after the helpers are gone.
      ProcessTreePeak peak;
      ScanAndWait(Param(kScanModeColor, kA5Width, kA5Height, 600), "jpg");
      // The helpers must all have exited before their peaks are read.
      ASSERT_TRUE(ProcessTreePeak::WaitForNoChildren());
      if (kPeaksAreMeaningful) {
        EXPECT_LT(PeakMegabytes(), 300);
        EXPECT_LT(peak.LargestChildMegabytes(), 300);
        EXPECT_LT(peak.TogetherMegabytes(), 600);
      }
      // The figures are printed in every build, also where they are not checked.
      std::printf("%s: largest helper %ld MB, all together %ld MB, %d helpers at once\n", c.what,
                  peak.SampledChildMegabytes(), peak.TogetherMegabytes(), peak.MostChildren());
    }
    EXPECT_TRUE(Files().empty());
    const auto reasons = CallbackLog::Instance().Events("bar0");
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].a, -21);
    EXPECT_EQ(reasons[0].b, 1);
    EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 0);
    // Every sheet stays in the feeder.
    EXPECT_EQ(FeederFiles(), sheets);
  }
}

// A JPEG cut to half its size must still scan to full height and end with 1, with a warning naming
// the sheet in the layer's log.
TEST_F(BatchTest, AJpegCutShortIsScannedWithAWarningInTheLog) {
  Start("DS-360");
  const std::string whole = m_folder + "/whole.jpg";
  // Busy content, so that most of the file is image data and the cut falls in it; a dark corner.
  WriteJpeg(whole, kA5Columns, kA5Rows, 100, [](int y, std::uint8_t* row) {
    // Rows are RGB, 3 bytes a pixel, so i < 150 is the first 50 pixels, dark in the first 50 rows.
    // The rest varies between 150 and 249.
    for (int i = 0; i < kA5Columns * 3; ++i)
      row[i] = (y < 50 && i < 150) ? 0 : static_cast<std::uint8_t>(150 + (i * 37 + y * 91) % 100);
  });
  WriteCutShort(whole, m_feeder + "/sheet01.jpg", 0.5);
  ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "png");
  EXPECT_EQ(CallbackLog::Instance().Events("end")[0].value, 1);
  ASSERT_EQ(Files().size(), 1u);
  const DecodedImage image = Decode(Files()[0]);
  EXPECT_EQ(image.height, kA5Rows);
  EXPECT_LT(image.At(10, 10), 30);
  std::ifstream log(m_folder + "/log/Fenrowe.log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("sheet01.jpg: Premature end of JPEG file"), std::string::npos) << text;
}

// Each four-colour JPEG is 200 by 100 at 100 dpi and is scanned as a 2 by 1 inch page, so its
// centre is (100,50). No ink gives 255 and half black 127.
TEST_F(BatchTest, FourColourJpegsAreReadInTheirColours) {
  Start("DS-360");
  struct Case {
    const char* what;
    CmykKind kind;
    std::array<std::uint8_t, 4> ink;
    int grey;  // of the scanned page
  };
  const Case cases[] = {
      {"Adobe CMYK, half black", CmykKind::AdobeCmyk, {0, 0, 0, 128}, 127},
      {"Adobe YCCK, half black", CmykKind::AdobeYcck, {0, 0, 0, 128}, 127},
      {"plain CMYK, half black", CmykKind::PlainCmyk, {0, 0, 0, 128}, 127},
      {"Adobe CMYK, cyan", CmykKind::AdobeCmyk, {255, 0, 0, 0}, 178},
      {"Adobe YCCK, magenta", CmykKind::AdobeYcck, {0, 255, 0, 0}, 105},
      {"plain CMYK, no ink", CmykKind::PlainCmyk, {0, 0, 0, 0}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCmykJpeg(m_feeder + "/cmyk.jpg", 200, 100, c.kind, c.ink, 100);
    ScanAndWait(Param(kScanModeGray, 2, 1, 100), "png");
    EXPECT_EQ(CallbackLog::Instance().Events("end").back().value, 1);
    ASSERT_EQ(Files().size(), 1u);
    const DecodedImage image = Decode(Files()[0]);
    EXPECT_NEAR(image.At(100, 50), c.grey, 4);
    EXPECT_TRUE(FeederFiles().empty());
  }
}

// Cards of 2 by 3 inches at 150 or 600 dpi, each with a dark corner of half an inch. At 600 dpi
// that is 1200 by 1800 pixels with a 300-pixel corner. Scanned at 100 dpi with automatic size,
// every one must come out 200 by 300 with a 50-pixel corner.
TEST_F(BatchTest, EveryFeederFormatKeepsItsStatedResolution) {
  Start("DS-360");
  // A card of 2 by 3 inches, dark in its top-left half inch, scanned at its own size.
  struct Case {
    const char* format;
    int dpi;
  };
  const Case cases[] = {{"png", 150}, {"png", 600}, {"jpg", 150}, {"jpg", 600}, {"tif", 150}, {"tif", 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(c.dpi) + " dpi");
    const std::string path = m_feeder + "/card." + c.format;
    const std::vector<Square> corner{{0, 0, c.dpi / 2, 0, 0, 0}};
    const std::string format = c.format;
    if (format == "png") WritePngAtDpi(path, 2 * c.dpi, 3 * c.dpi, 200, c.dpi, corner);
    if (format == "jpg") WriteJpeg(path, 2 * c.dpi, 3 * c.dpi, 200, c.dpi, corner);
    if (format == "tif") WriteTiffPages(path, 2 * c.dpi, 3 * c.dpi, {200}, c.dpi, corner);
    ScanParam automatic = Param(kScanModeGray, 8.5, 14, 100);
    automatic.bAutoSize = 1;
    ScanAndWait(automatic, "png");
    ASSERT_EQ(Files().size(), 1u);
    const DecodedImage image = Decode(Files()[0]);
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 300);
    EXPECT_LT(image.At(45, 45), 30);  // inside the half inch
    EXPECT_NEAR(image.At(55, 55), 200, 6);
    EXPECT_NEAR(image.At(195, 295), 200, 6);  // the card reaches its corner
  }
}

// Loading a three-page TIFF puts one file in the feeder, and scanning it gives three pages in
// their own order and levels.
TEST_F(BatchTest, EveryPageOfAMultiPageTiffIsASheet) {
  Start("DS-360");
  const std::string tiff = m_folder + "/three pages.tif";
  WriteTiffPages(tiff, 200, 100, {40, 110, 200}, 100);
  int status = 0;
  RunTool({"load", tiff}, status);
  ASSERT_EQ(status, 0);
  // One copy of the file, which stands for its three pages.
  ASSERT_EQ(FeederFiles(), std::vector<std::string>{"000001.p0-2.tif"});
  ScanAndWait(Param(kScanModeGray, 2, 1, 100), "png");
  EXPECT_EQ(CallbackLog::Instance().Events("end").back().value, 1);
  const auto files = Files();
  ASSERT_EQ(files.size(), 3u);
  const int levels[] = {40, 110, 200};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const DecodedImage image = Decode(files[i]);
    EXPECT_EQ(image.width, 200);
    EXPECT_NEAR(image.At(100, 50), levels[i], 3) << files[i];
  }
  EXPECT_TRUE(FeederFiles().empty());
}

namespace {
// Decremented from the library's callback thread, hence atomic.
std::atomic<int> g_filesBeforeStop{0};
std::string g_lateSheet;

// Stops the batch from its own file callback once the given number of pages is through.
void StopAfterSomeFiles() {
  // With 2 set, the first file leaves 1 and the second reaches 0 and stops the batch. Later
  // callbacks go below zero and do not stop it again.
  if (--g_filesBeforeStop == 0) g_api->CancelScan();
}

// Puts one more sheet into the feeder while the batch runs.
void PutInALateSheet() {
  // Cleared after the first call, so only the first file callback writes the sheet.
  if (!g_lateSheet.empty()) WritePng(g_lateSheet, kA5Columns, kA5Rows, 222);
  g_lateSheet.clear();
}
}  // namespace

// Five TIFF pages are stopped after at least two. The feeder must still have paper, and the next
// batch must give exactly the pages not yet scanned, in order.
TEST_F(BatchTest, AStoppedMultiPageFileGoesOnWhereItStoppedInTheNextBatch) {
  Start("DS-360");
  const std::string tiff = m_folder + "/five pages.tif";
  const std::vector<std::uint8_t> levels{20, 60, 100, 140, 180};
  WriteTiffPages(tiff, 200, 100, levels, 100);
  int status = 0;
  RunTool({"load", tiff}, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(FeederFiles(), std::vector<std::string>{"000001.p0-4.tif"});
  // The loaded copy has the same size as the TIFF.
  EXPECT_EQ(fs::file_size(m_feeder + "/000001.p0-4.tif"), fs::file_size(tiff));
  g_filesBeforeStop = 2;
  ScanAndWait(Param(kScanModeGray, 2, 1, 100), "png", StopAfterSomeFiles);
  EXPECT_EQ(CallbackLog::Instance().Events("end").back().value, 0);
  const std::size_t first = Files().size();
  ASSERT_GE(first, 2u);
  ASSERT_LT(first, levels.size());
  EXPECT_EQ(api.HavePaper(), 0);
  ScanAndWait(Param(kScanModeGray, 2, 1, 100), "png");
  EXPECT_EQ(CallbackLog::Instance().Events("end").back().value, 1);
  const auto rest = Files();
  ASSERT_EQ(rest.size(), levels.size() - first);
  for (std::size_t i = 0; i < rest.size(); ++i)
    EXPECT_NEAR(Decode(rest[i]).At(100, 50), levels[first + i], 3) << "page " << first + i;
  EXPECT_TRUE(FeederFiles().empty());
}

TEST_F(BatchTest, ASheetPutInWhileTheBatchRunsIsScannedToo) {
  Start("DS-360");
  // More sheets than pages in flight, so that the feeder is not yet all taken at the first page.
  FillFeeder({10, 20, 30, 40, 50, 60, 70, 80});
  // Named sheet99, it sorts after the eight sheets, so its page must be the ninth and last.
  g_lateSheet = m_feeder + "/sheet99.png";
  ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "png", PutInALateSheet);
  const auto files = Files();
  ASSERT_EQ(files.size(), 9u);
  EXPECT_NEAR(Decode(files[8]).At(kA5Columns / 2, kA5Rows / 2), 222, 3);
  EXPECT_TRUE(FeederFiles().empty());
}

// Two A5 sheet files and a 4 by 3 inch card make two duplex sheets: 30 front and 60 back, then the
// card with no back. The blank fourth page must match the card's size, 400 by 300 with automatic
// size and 583 by 827 on A5.
TEST_F(BatchTest, TheBlankBackOfAnOddLastSheetIsTheSizeOfItsFront) {
  Start("DS-360");
  ASSERT_EQ(api.SetScanSource(1), 0);
  for (const bool autoSize : {true, false}) {
    SCOPED_TRACE(autoSize ? "automatic size" : "A5 paper");
    // Three sheets: the last one, a 4 by 3 inch card, has no back.
    FillFeeder({30, 60});
    WriteJpeg(m_feeder + "/sheet03.jpg", 400, 300, 90, 100);
    ScanParam param = Param(kScanModeGray, autoSize ? 8.5 : kA5Width, autoSize ? 14 : kA5Height, 100);
    param.bAutoSize = autoSize ? 1 : 0;
    ScanAndWait(param, "png");
    EXPECT_EQ(CallbackLog::Instance().Events("end").back().value, 1);
    const auto files = Files();
    ASSERT_EQ(files.size(), 4u);
    const DecodedImage front = Decode(files[2]);
    const DecodedImage back = Decode(files[3]);
    EXPECT_EQ(front.width, autoSize ? 400 : kA5Columns);
    EXPECT_EQ(front.height, autoSize ? 300 : kA5Rows);
    EXPECT_EQ(back.width, front.width);
    EXPECT_EQ(back.height, front.height);
    EXPECT_GT(back.At(back.width / 2, back.height / 2), 245);
  }
}

// Same check as the one-inch JPEG, with a TIFF whose 300 dpi comes from ImageMagick's density
// setting, skipped where convert is not installed.
TEST_F(BatchTest, ATiffPageIsReadWithItsResolution) {
  struct stat info {};
  if (stat("/usr/bin/convert", &info) != 0) SKIP_WITHOUT_TOOL("ImageMagick not installed");
  Start("DS-360");
  WritePng(m_folder + "/inch.png", 300, 300, 255, {{0, 0, 150, 0, 0, 0}});
  const std::string command =
      "/usr/bin/convert " + m_folder + "/inch.png -units PixelsPerInch -density 300 " + m_feeder + "/inch.tif";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ScanAndWait(Param(kScanModeGray, kA5Width, kA5Height, 100), "png");
  ASSERT_EQ(Files().size(), 1u);
  const DecodedImage image = Decode(Files()[0]);
  EXPECT_LT(image.At(45, 45), 30);
  EXPECT_GT(image.At(55, 55), 220);
}
