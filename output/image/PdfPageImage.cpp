/*
 * Probes a page file for what the PDF needs. A JPEG file keeps its stored components and is marked
 * to be embedded as it is. A file in another format takes the reader's channels and is re-encoded
 * later.
 */
#include "output/image/PdfPageImage.h"

#include "output/image/ImageReader.h"
#include "output/image/JpegReader.h"

namespace {

constexpr double kPointsPerInch = 72;
// A page without a stated resolution is laid out at one pixel per point.
constexpr double kAssumedDpi = 72;

// 2480 pixels at 300 dpi give 595.2 points; with no stated resolution they give 2480 points.
double Points(unsigned pixels, double dpi) { return pixels * kPointsPerInch / (dpi > 0 ? dpi : kAssumedDpi); }

void SetSize(PdfPageImage& page, const ImageInfo& info) {
  page.width = info.width;
  page.height = info.height;
  page.widthPoints = Points(info.width, info.xDpi);
  page.heightPoints = Points(info.height, info.yDpi);
}

}  // namespace

std::optional<PdfPageImage> ProbePageImage(const std::string& path) {
  PdfPageImage page;
  page.path = path;
  if (DetectImageFormat(path) == ImageFormat::Jpeg) {
    auto jpeg = JpegReader::Open(path);
    if (!jpeg) return std::nullopt;
    SetSize(page, jpeg->Info());
    page.embedAsIs = true;
    page.components = jpeg->StoredComponents();
    page.invertedCmyk = page.components == 4 && jpeg->HasAdobeMarker();
    // A two-component JPEG, for one, has no colour space here and is refused.
    if (page.components != 1 && page.components != 3 && page.components != 4) return std::nullopt;
    return page;
  }
  auto reader = OpenImageReader(path);
  if (!reader) return std::nullopt;
  SetSize(page, reader->Info());
  page.components = reader->Info().channels;
  return page;
}
