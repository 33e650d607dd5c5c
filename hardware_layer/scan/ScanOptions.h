// The options of one scan, made from the program's image-parameter block and the model:
// defaults filled in, values brought into the ranges the scanner supports.
#pragma once

#include <optional>
#include <string>

#include "ScanParam.h"
#include "device/ScannerModel.h"

namespace fenrowe {

enum class EdgeFill { None, Auto, Black, White };

struct ScanOptions {
  static constexpr int kDefaultResolution = 300;
  static constexpr int kDefaultQuality = 75;
  static constexpr int kMaxMarginMm = 20;

  // The rectangle on the scanner, in inches; with autoSize the page's own extent is used
  // instead, within the model's scan area (the first paper entry).
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool autoSize = false;
  int resolution = kDefaultResolution;
  int mode = kScanModeColor;
  int brightness = 0;  // -100..100
  int contrast = 0;    // -100..100
  int threshold = 128;
  bool autoThreshold = false;
  bool invert = false;
  int rotation = kScanRotateNone;
  bool mirrorHorizontal = false;
  bool mirrorVertical = false;
  EdgeFill edgeFill = EdgeFill::None;
  int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;  // millimetres
  int quality = kDefaultQuality;

  // Empty, with `error` set, when the block cannot be scanned on this model.
  static std::optional<ScanOptions> FromParam(const ScanParam& param, const ScannerModel& model, std::string& error);
};

}  // namespace fenrowe
