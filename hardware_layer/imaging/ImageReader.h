// Opens a page image of the feeder for reading row by row; the format is found from the file's
// content: JPEG (RGB, grey, CMYK or YCCK), PNG, TIFF or PDF (one page, rendered, or read as the
// JPEG it is when it is one image over the whole page). The image keeps the resolution its file
// states (JPEG density, PNG pHYs, TIFF resolution; a PDF page's image, its size on the page).
// Sizes are checked from the header, before anything is decoded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "imaging/RowReader.h"

namespace fenrowe {

class ImageReader {
 public:
  // Larger pages are refused (A4 at 1200 dpi still fits); rows are read a few at a time, so the
  // size alone does not decide the memory a page takes.
  static constexpr int kMaxSide = 30000;
  static constexpr long long kMaxPixels = 250'000'000;
  // What one decoder may take for itself: libjpeg's coefficients of a progressive file,
  // libtiff's strips and tiles.
  static constexpr std::size_t kMaxDecoderBytes = 160u << 20;
  // PDF pages are rendered at the scan resolution, but never finer than this.
  static constexpr int kMaxPdfDpi = 600;

  // `page` picks the page of a PDF or a multi-page TIFF, `pdfDpi` the resolution a PDF page
  // is rendered at. Null with `error` set when the file cannot be read or is refused.
  static std::unique_ptr<RowReader> Open(const std::string& path, int page, int pdfDpi, std::string& error);
  // The number of pages of a PDF or TIFF file, 1 for the other formats; 0 when the file is
  // not a page image or a PDF or TIFF cannot be opened.
  static int PageCount(const std::string& path);
  // True when the file's content is one of the formats above.
  static bool IsPageImage(const std::string& path);
  static bool IsPdf(const std::string& path);
  static constexpr bool SizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
  }
};

}  // namespace fenrowe
