// Reads a page image of the feeder into a Raster; the format is found from the file's
// content: JPEG (RGB, grey, CMYK or YCCK), PNG, TIFF or PDF (one page, rendered). The image
// keeps the resolution its file states (JPEG density, PNG pHYs, TIFF resolution).
#pragma once

#include <optional>
#include <string>

#include "imaging/Raster.h"

namespace fenrowe {

class ImageReader {
 public:
  // Larger pages are refused rather than exhausting memory (A4 at 1200 dpi still fits).
  static constexpr int kMaxSide = 30000;
  static constexpr long long kMaxPixels = 250'000'000;
  // PDF pages are rendered at the scan resolution, but never finer than this.
  static constexpr int kMaxPdfDpi = 600;

  // `page` picks the page of a PDF or a multi-page TIFF, `pdfDpi` the resolution a PDF page
  // is rendered at.
  static std::optional<Raster> Read(const std::string& path, int page, int pdfDpi, std::string& error);
  // The number of pages of a PDF or TIFF file, 1 for the other formats; 0 when the file is
  // not a page image or a PDF or TIFF cannot be opened.
  static int PageCount(const std::string& path);
  // True when the file's content is one of the formats above.
  static bool IsPageImage(const std::string& path);
  static bool IsPdf(const std::string& path);

 private:
  static std::optional<Raster> ReadJpeg(const std::string& path, std::string& error);
  static std::optional<Raster> ReadPng(const std::string& path, std::string& error);
  static std::optional<Raster> ReadTiff(const std::string& path, int page, std::string& error);
  static std::optional<Raster> ReadPdf(const std::string& path, int page, int dpi, std::string& error);
};

}  // namespace fenrowe
