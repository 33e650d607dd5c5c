// The block-to-options step on its own: defaults, clamps and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "scan/ScanOptions.h"

using namespace fenrowe;

namespace {
// The first paper, 8.5 by 14 inches, serves as the scan area: papers larger than it are cut to it,
// and automatic size takes it whole.
ScannerModel Model() {
  ScannerModel model;
  model.name = "Test";
  model.sources = {{"Feeder", SourceKind::FeederFront}};
  model.papers = {{"Auto", 0, 0, 8.5, 14}, {"A4", 0, 0, 8.27, 11.69}};
  model.resolutions = {200, 300, 600};
  model.maxResolution = 600;
  return model;
}

// The block is zeroed byte by byte, as the defaults case needs. The corners of an A4 sheet in
// inches go around from the top left, so indices 4 and 5 hold the bottom-right corner and indices
// 0 and 6 the left edge.
ScanParam A4Block() {
  ScanParam param;
  std::memset(&param, 0, sizeof param);
  const double corners[8] = {0, 0, 8.27, 0, 8.27, 11.69, 0, 11.69};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
  param.nResolution = 300;
  return param;
}

// change alters a fresh A4 block, and check inspects the options built from it.
struct Case {
  const char* what;
  std::function<void(ScanParam&)> change;
  std::function<void(const ScanOptions&)> check;
};
}  // namespace

TEST(ScanOptions, BlockValuesAreFilledInAndBroughtIntoRange) {
  // Where a limit exists the value is clamped to it: resolution, margins, brightness, contrast and
  // threshold. An out-of-range quality or rotation falls back to its default instead.
  const Case cases[] = {
      {"zeroed fields give defaults", [](ScanParam&) {},
       [](const ScanOptions& o) {
         EXPECT_EQ(o.quality, ScanOptions::kDefaultQuality);
         EXPECT_EQ(o.edgeFill, EdgeFill::None);
         EXPECT_EQ(o.rotation, kScanRotateNone);
         // x2 comes from corner index 4, the bottom-right x of 8.27.
         EXPECT_DOUBLE_EQ(o.x2, 8.27);
       }},
      {"no resolution", [](ScanParam& p) { p.nResolution = 0; },
       [](const ScanOptions& o) { EXPECT_EQ(o.resolution, ScanOptions::kDefaultResolution); }},
      {"above the maximum", [](ScanParam& p) { p.nResolution = 2400; },
       [](const ScanOptions& o) { EXPECT_EQ(o.resolution, 600); }},
      {"quality", [](ScanParam& p) { p.nCompressionOption = 40; },
       [](const ScanOptions& o) { EXPECT_EQ(o.quality, 40); }},
      {"quality out of range", [](ScanParam& p) { p.nCompressionOption = 400; },
       [](const ScanOptions& o) { EXPECT_EQ(o.quality, ScanOptions::kDefaultQuality); }},
      {"unknown rotation", [](ScanParam& p) { p.nRotation = 7; },
       [](const ScanOptions& o) { EXPECT_EQ(o.rotation, kScanRotateNone); }},
      {"black fill", [](ScanParam& p) { p.bEdgeCorrection = 1, p.nEdgeFillColor[0] = 255; },
       [](const ScanOptions& o) { EXPECT_EQ(o.edgeFill, EdgeFill::Black); }},
      {"white fill", [](ScanParam& p) { p.bEdgeCorrection = 1; },
       [](const ScanOptions& o) { EXPECT_EQ(o.edgeFill, EdgeFill::White); }},
      {"automatic fill wins",
       [](ScanParam& p) { p.bEdgeCorrection = 1, p.bEdgeFillAuto = 1, p.nEdgeFillColor[0] = 255; },
       [](const ScanOptions& o) { EXPECT_EQ(o.edgeFill, EdgeFill::Auto); }},
      {"fill colour without edge correction", [](ScanParam& p) { p.nEdgeFillColor[0] = 255; },
       [](const ScanOptions& o) { EXPECT_EQ(o.edgeFill, EdgeFill::None); }},
      {"margins", [](ScanParam& p) { p.nFillAreaUp = 50, p.nFillAreaDown = -3, p.nFillAreaLeft = 7; },
       [](const ScanOptions& o) {
         // A 50 mm top margin is cut to the maximum, and -3 is raised to 0.
         EXPECT_EQ(o.marginTop, ScanOptions::kMaxMarginMm);
         EXPECT_EQ(o.marginBottom, 0);
         EXPECT_EQ(o.marginLeft, 7);
       }},
      {"brightness, contrast, threshold",
       [](ScanParam& p) { p.nBrightness = 300, p.nContrast = -300, p.nThreshold = 999; },
       [](const ScanOptions& o) {
         EXPECT_EQ(o.brightness, 100);
         EXPECT_EQ(o.contrast, -100);
         EXPECT_EQ(o.threshold, 255);
       }},
      {"paper larger than the scan area", [](ScanParam& p) { p.dPaperCorners[4] = 20, p.dPaperCorners[5] = 30; },
       [](const ScanOptions& o) {
         // The corner at 20 by 30 is cut to the 8.5 by 14 scan area.
         EXPECT_DOUBLE_EQ(o.x2, 8.5);
         EXPECT_DOUBLE_EQ(o.y2, 14);
       }},
      {"automatic size takes the scan area", [](ScanParam& p) { p.bAutoSize = 1; },
       [](const ScanOptions& o) {
         EXPECT_TRUE(o.autoSize);
         EXPECT_DOUBLE_EQ(o.y2, 14);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new block, so one case's changes never reach the next.
    ScanParam param = A4Block();
    c.change(param);
    std::string error;
    const auto options = ScanOptions::FromParam(param, Model(), error);
    ASSERT_TRUE(options.has_value()) << error;
    c.check(*options);
  }
}

TEST(ScanOptions, BlocksThatCannotBeScannedAreRefused) {
  // Scan modes 3 and -1 are refused, as is a paper of zero width, a left edge at 9 inches beyond
  // the 8.5-inch area, and a corner that is not a number.
  const std::function<void(ScanParam&)> changes[] = {
      [](ScanParam& p) { p.nScanMode = 3; },
      [](ScanParam& p) { p.nScanMode = -1; },
      [](ScanParam& p) { p.dPaperCorners[4] = 0; },                       // no width
      [](ScanParam& p) { p.dPaperCorners[0] = p.dPaperCorners[6] = 9; },  // left of the paper beyond the area
      [](ScanParam& p) { p.dPaperCorners[5] = std::nan(""); },
  };
  for (const auto& change : changes) {
    ScanParam param = A4Block();
    change(param);
    std::string error;
    EXPECT_FALSE(ScanOptions::FromParam(param, Model(), error).has_value());
    // Every refusal must also put an explanation in error.
    EXPECT_FALSE(error.empty());
  }
}
