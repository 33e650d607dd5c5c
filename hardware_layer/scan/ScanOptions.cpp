/*
 * Turns the program's ScanParam into ScanOptions that fit the model. The paper rectangle is cut to
 * the model's first paper area, or set to all of it for auto size. Resolution is capped, the
 * colour mode checked and the other values clamped, with defaults kept for values out of range. An
 * empty rectangle or unknown mode returns nullopt with error set.
 */
#include "scan/ScanOptions.h"

#include <algorithm>

namespace fenrowe {

namespace {
EdgeFill EdgeFillOf(const ScanParam& param) {
  if (!param.bEdgeCorrection) return EdgeFill::None;
  if (param.bEdgeFillAuto) return EdgeFill::Auto;
  // The program sends 255s for a black fill and 0s for white (or no colour chosen).
  return param.nEdgeFillColor[0] == 255 ? EdgeFill::Black : EdgeFill::White;
}

// Negative margins become 0.
int Margin(int32_t value) { return std::clamp<int>(value, 0, ScanOptions::kMaxMarginMm); }
}  // namespace

std::optional<ScanOptions> ScanOptions::FromParam(const ScanParam& param, const ScannerModel& model,
                                                  std::string& error) {
  ScanOptions options;
  const PaperSize& area = model.papers.front();
  options.autoSize = param.bAutoSize != 0;
  // Corners 0/1 and 4/5 serve as the rectangle's opposite corners. For example, x1 = -0.5 with
  // area.x1 = 0 becomes 0.
  options.x1 = std::max(param.dPaperCorners[0], area.x1);
  options.y1 = std::max(param.dPaperCorners[1], area.y1);
  options.x2 = std::min(param.dPaperCorners[4], area.x2);
  options.y2 = std::min(param.dPaperCorners[5], area.y2);
  if (options.autoSize) {
    options.x1 = area.x1, options.y1 = area.y1, options.x2 = area.x2, options.y2 = area.y2;
  } else if (!(options.x2 > options.x1) || !(options.y2 > options.y1)) {
    error = "the paper rectangle lies outside the scan area";
    return std::nullopt;
  }
  // A resolution of zero or less keeps the default.
  if (param.nResolution > 0) options.resolution = std::min<int>(param.nResolution, model.maxResolution);
  if (param.nScanMode < kScanModeColor || param.nScanMode > kScanModeBlackWhite) {
    error = "unknown colour mode " + std::to_string(param.nScanMode);
    return std::nullopt;
  }
  options.mode = param.nScanMode;
  options.brightness = std::clamp<int>(param.nBrightness, -100, 100);
  options.contrast = std::clamp<int>(param.nContrast, -100, 100);
  options.threshold = std::clamp<int>(param.nThreshold, 0, 255);
  options.autoThreshold = param.bAutoThreshold != 0;
  options.invert = param.bInvert != 0;
  options.rotation =
      (param.nRotation >= kScanRotateNone && param.nRotation <= kScanRotate90Cw) ? param.nRotation : kScanRotateNone;
  options.mirrorHorizontal = param.bMirrorHorizontal != 0;
  options.mirrorVertical = param.bMirrorVertical != 0;
  options.edgeFill = EdgeFillOf(param);
  options.marginTop = Margin(param.nFillAreaUp);
  options.marginBottom = Margin(param.nFillAreaDown);
  options.marginLeft = Margin(param.nFillAreaLeft);
  options.marginRight = Margin(param.nFillAreaRight);
  // Compression values outside 1 to 100 keep the default quality.
  if (param.nCompressionOption >= 1 && param.nCompressionOption <= 100) options.quality = param.nCompressionOption;
  return options;
}

}  // namespace fenrowe
