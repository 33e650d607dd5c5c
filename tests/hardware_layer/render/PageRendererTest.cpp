// The page renderer against the plain per-pixel render, over the options that change the path
// a row takes: rotation, mirrors, colour modes, edge fill, tone, and sources at other resolutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "ReferenceRenderer.h"
#include "imaging/PageRenderer.h"
#include "imaging/RasterRowReader.h"

using namespace fenrowe;

namespace {
// A sheet of 80 x 100 pixels: a light paper with a gradient, dark "text" bars and a photo.
Raster Sheet(double dpi) {
  // Every byte of every pixel is written by the loops below, so the level Allocate starts the
  // raster at does not show in the result.
  Raster raster;
  raster.Allocate(80, 100, 240);
  // A dpi of 0 leaves the resolution unstated, which makes ReferenceRender derive one from the
  // sheet's width over the page width.
  raster.dpiX = raster.dpiY = dpi;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      std::uint8_t* p = raster.Row(y) + x * 3;
      // Text bars fill rows 20-22, 30-32, 40-42 and 50-52 across columns 9 to 69. The photo covers
      // rows 66 to 94 and columns 11 to 49, so it never meets them.
      const bool text = y % 10 < 3 && x > 8 && x < 70 && y > 10 && y < 60;
      const bool photo = y > 65 && y < 95 && x > 10 && x < 50;
      // Every value fits in a byte: the photo's red reaches 49 * 5 = 245, its green 94 * 2 = 188,
      // and the paper's red 200 + 79 / 2 = 239.
      p[0] = photo ? static_cast<std::uint8_t>(x * 5) : (text ? 20 : static_cast<std::uint8_t>(200 + x / 2));
      p[1] = photo ? static_cast<std::uint8_t>(y * 2) : (text ? 25 : static_cast<std::uint8_t>(210 + y / 4));
      p[2] = photo ? 128 : (text ? 30 : 235);
    }
  }
  return raster;
}

struct Case {
  const char* what;
  double sourceDpi;  // 0 = not stated
  int resolution;
  void (*adjust)(ScanOptions&);
};

// Drives the renderer the way the batch does: a first pass, a rewind only if a second pass is
// wanted, BeginRows, then one NextRow per output row. Grey and black-and-white rows take one byte
// per pixel and colour rows take three.
std::vector<std::uint8_t> Render(const Raster& sheet, const ScanOptions& options, bool& blank, PageFormat& format) {
  PageRenderer renderer({sheet.width, sheet.height, sheet.dpiX, sheet.dpiY}, options, true);
  RasterRowReader source(sheet);
  std::atomic<bool> stop{false};
  std::string error;
  EXPECT_TRUE(renderer.FirstPass(source, stop, error)) << error;
  // The short-circuit calls Rewind only when the renderer will read the source a second time.
  EXPECT_TRUE(!renderer.NeedsSecondPass() || source.Rewind());
  renderer.BeginRows(&source);
  format = renderer.Format();
  blank = renderer.IsBlank();
  const std::size_t rowBytes = static_cast<std::size_t>(format.width) * (format.color ? 3 : 1);
  std::vector<std::uint8_t> pixels(rowBytes * format.height);
  for (int y = 0; y < format.height; ++y) EXPECT_TRUE(renderer.NextRow(pixels.data() + y * rowBytes, error)) << error;
  return pixels;
}
}  // namespace

// Fourteen cases, four rotations, four mirror combinations and three modes make 672 renders. Each
// is compared with ReferenceRender in size, blank flag and every byte.
TEST(PageRenderer, EveryPathGivesThePixelsOfThePlainRender) {
  // At 2e9 dpi the sheet covers a few billionths of an inch, so the fixed page samples only white,
  // while autoSize shrinks the page to lround(4e-8 * 20) = 0, raised to 1 pixel. Off the origin,
  // x1 = 0.4 and y1 = 0.7 start the page at source column 8 and row 14.
  const Case cases[] = {
      {"at the source's resolution", 20, 20, [](ScanOptions&) {}},
      {"finer than the source", 20, 33, [](ScanOptions&) {}},
      {"coarser than the source", 40, 15, [](ScanOptions&) {}},
      {"source without a resolution", 0, 20, [](ScanOptions&) {}},
      {"a stated resolution beyond any scanner", 2e9, 20, [](ScanOptions&) {}},
      {"a page its own size at a resolution beyond any scanner", 2e9, 20, [](ScanOptions& o) { o.autoSize = true; }},
      {"page off the origin", 20, 20, [](ScanOptions& o) { o.x1 = 0.4, o.y1 = 0.7; }},
      {"page its own size", 20, 20, [](ScanOptions& o) { o.autoSize = true; }},
      {"tone and invert", 20, 20, [](ScanOptions& o) { o.brightness = 30, o.contrast = 40, o.invert = true; }},
      {"flat contrast", 20, 20, [](ScanOptions& o) { o.brightness = -20, o.contrast = -60; }},
      {"auto threshold", 20, 20, [](ScanOptions& o) { o.autoThreshold = true; }},
      {"auto edge fill", 20, 20,
       [](ScanOptions& o) { o.edgeFill = EdgeFill::Auto, o.marginTop = 5, o.marginLeft = 3, o.marginRight = 8; }},
      {"black edge fill, inverted", 20, 20,
       [](ScanOptions& o) { o.edgeFill = EdgeFill::Black, o.marginBottom = 7, o.marginLeft = 9, o.invert = true; }},
      {"margins wider than the page", 20, 20,
       [](ScanOptions& o) { o.edgeFill = EdgeFill::White, o.marginLeft = 20, o.marginRight = 20; }},
  };
  const int rotations[] = {kScanRotateNone, kScanRotate90Cw, kScanRotate90Ccw, kScanRotate180};
  const int modes[] = {kScanModeColor, kScanModeGray, kScanModeBlackWhite};
  for (const Case& c : cases) {
    const Raster sheet = Sheet(c.sourceDpi);
    for (const int rotation : rotations) {
      // Bit 0 sets the horizontal mirror and bit 1 the vertical one, so 0 to 3 covers none, each
      // alone and both.
      for (int mirror = 0; mirror < 4; ++mirror) {
        for (const int mode : modes) {
          ScanOptions options;
          options.x2 = 3.5, options.y2 = 4.5;  // wider and longer than the sheet at 20 dpi
          options.resolution = c.resolution;
          options.mode = mode;
          options.rotation = rotation;
          options.mirrorHorizontal = (mirror & 1) != 0;
          options.mirrorVertical = (mirror & 2) != 0;
          // Only black and white reads this fixed threshold, and the auto-threshold case replaces
          // it.
          options.threshold = 150;
          c.adjust(options);
          SCOPED_TRACE(std::string(c.what) + ", rotation " + std::to_string(rotation) + ", mirror " +
                       std::to_string(mirror) + ", mode " + std::to_string(mode));
          const ReferencePage expected = ReferenceRender(sheet, options);
          bool blank = false;
          PageFormat format;
          const auto pixels = Render(sheet, options, blank, format);
          ASSERT_EQ(format.width, expected.format.width);
          ASSERT_EQ(format.height, expected.format.height);
          EXPECT_EQ(blank, expected.blank);
          ASSERT_TRUE(pixels == expected.pixels);
        }
      }
    }
  }
}

// Whatever share of a two-tone page is ink, the automatic threshold falls between ink and paper.
TEST(PageRenderer, AnAutomaticThresholdSplitsInkFromPaper) {
  // Each sheet is paper except its top inkRows rows, with all three channels set to ink. A row's
  // grey therefore equals ink or paper exactly: Luma(60, 60, 60) = 60.
  const struct {
    const char* what;
    int inkRows;  // of 100
    std::uint8_t ink, paper;
  } cases[] = {
      {"a little text", 6, 60, 200}, {"half ink", 50, 60, 200}, {"mostly ink", 90, 60, 200},
      {"dark paper, close tones", 30, 100, 130}, {"light ink on white", 40, 180, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Raster sheet;
    sheet.Allocate(80, 100, c.paper);
    sheet.dpiX = sheet.dpiY = 20;
    for (int y = 0; y < c.inkRows; ++y) std::fill_n(sheet.Row(y), sheet.width * 3, c.ink);
    ScanOptions options;
    options.x2 = 4, options.y2 = 5;  // the sheet at 20 dpi
    options.resolution = 20;
    options.mode = kScanModeBlackWhite;
    options.threshold = 0;  // would make every pixel white
    options.autoThreshold = true;
    bool blank = false;
    PageFormat format;
    const auto pixels = Render(sheet, options, blank, format);
    ASSERT_EQ(format.width, 80);
    ASSERT_EQ(format.height, 100);
    for (int y = 0; y < format.height; ++y) {
      // Every ink row must be black and every paper row white. That holds only if the threshold t
      // lands with ink < t <= paper, for example between 100 and 130 for the dark paper.
      const std::uint8_t expected = y < c.inkRows ? 0 : 255;
      ASSERT_EQ(std::count(pixels.begin() + y * 80, pixels.begin() + (y + 1) * 80, expected), 80) << "row " << y;
    }
  }
}

// Checks, without reading any rows, which looks make the renderer analyse the source first and
// which make it hold the whole source instead of reading it again.
TEST(PageRenderer, AStreamedPageNeedsNoFirstPassUnlessItsLookMatters) {
  struct Look {
    const char* what;
    void (*adjust)(ScanOptions&);
    // This is the constructor's third argument, and of these looks it alone makes a plain colour
    // page need a first pass.
    bool analyse;
    bool firstPass;
    bool kept;
  };
  const Look looks[] = {
      {"colour as it lies", [](ScanOptions&) {}, false, false, false},
      {"blank pages dropped", [](ScanOptions&) {}, true, true, false},
      {"auto threshold on black and white", [](ScanOptions& o) { o.mode = kScanModeBlackWhite, o.autoThreshold = true; },
       false, true, false},
      {"auto edge fill", [](ScanOptions& o) { o.edgeFill = EdgeFill::Auto; }, false, true, false},
      {"mirrored left to right", [](ScanOptions& o) { o.mirrorHorizontal = true; }, false, false, false},
      {"upside down", [](ScanOptions& o) { o.mirrorVertical = true; }, false, true, true},
      {"turned", [](ScanOptions& o) { o.rotation = kScanRotate90Cw; }, false, true, true},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.what);
    ScanOptions options;
    options.x2 = 4, options.y2 = 5, options.resolution = 20;
    look.adjust(options);
    const PageRenderer renderer({80, 100, 20, 20}, options, look.analyse);
    EXPECT_EQ(renderer.NeedsFirstPass(), look.firstPass);
    // A held page is expected not to need its source read again, and every page not held is.
    EXPECT_EQ(renderer.NeedsSecondPass(), !look.kept);
    // A held page keeps the full source, 80 * 100 * 3 = 24000 bytes; turned or upside-down output
    // wants the rows in another order than the source gives them.
    EXPECT_EQ(renderer.HeldBytes(), look.kept ? 80u * 100 * 3 : 0u);
  }
}
