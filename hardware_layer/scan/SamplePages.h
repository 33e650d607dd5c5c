// The built-in sample pages scanned from an empty feeder: A4 sheets of clearly printed
// text in several sizes, drawn with the system's DejaVu fonts, so that OCR has text to read.
#pragma once

#include <optional>
#include <string>

#include "imaging/Raster.h"

namespace fenrowe {

class SamplePages {
 public:
  static constexpr int kPageCount = 3;
  static constexpr int kMaxDpi = 600;

  // Page `index` (0-based) at `dpi` (at most kMaxDpi); empty with `error` set when no font.
  static std::optional<Raster> Render(int index, int dpi, std::string& error);
};

}  // namespace fenrowe
