// Reads a page image of the feeder into a Raster; the format is found from the file's
// content: JPEG, PNG, TIFF (its first image) or PDF (one page, rendered).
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

  // `pdfPage` picks the page of a PDF and `pdfDpi` the resolution it is rendered at.
  static std::optional<Raster> Read(const std::string& path, int pdfPage, int pdfDpi, std::string& error);
  // The number of pages of a PDF file; 0 when it is not a readable PDF.
  static int PdfPageCount(const std::string& path);
  // True when the file's content is one of the formats above.
  static bool IsPageImage(const std::string& path);
  static bool IsPdf(const std::string& path);

 private:
  static std::optional<Raster> ReadJpeg(const std::string& path, std::string& error);
  static std::optional<Raster> ReadPng(const std::string& path, std::string& error);
  static std::optional<Raster> ReadTiff(const std::string& path, std::string& error);
  static std::optional<Raster> ReadPdf(const std::string& path, int page, int dpi, std::string& error);
};

}  // namespace fenrowe
