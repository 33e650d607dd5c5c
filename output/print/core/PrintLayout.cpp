/*
 * Works out where a page image lands on a sheet and how many pixels to send for it. PlaceImage
 * gives a placement in points. SendSize takes that placement and cuts the pixel count down to the
 * printer's resolution, so it runs after PlaceImage.
 */
#include "PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPointsPerInch = 72;

// std::clamp needs low <= high. When the printable area is inverted (right < left), the low edge
// wins.
double Clamp(double position, double low, double high) { return high < low ? low : std::clamp(position, low, high); }

}  // namespace

PrintPlacement PlaceImage(const PrintSheet& sheet, uint32_t widthPixels, uint32_t heightPixels, int dpi) {
  PrintPlacement placed;
  if (widthPixels == 0 || heightPixels == 0) return placed;
  const double areaWidth = std::max(0.0, sheet.right - sheet.left);
  const double areaHeight = std::max(0.0, sheet.top - sheet.bottom);
  // Example: a 540x720 pt area and a 2550x3300 image at 300 dpi give fit = min(0.2118, 0.2182) =
  // 0.2118 and scanned = 0.24. The image is therefore shrunk to 540x698.8 pt.
  const double fit = std::min(areaWidth / widthPixels, areaHeight / heightPixels);
  const double scanned = dpi > 0 ? kPointsPerInch / dpi : fit;
  const double pointsPerPixel = std::min(scanned, fit);
  placed.width = widthPixels * pointsPerPixel;
  placed.height = heightPixels * pointsPerPixel;
  // The image is centred on the whole sheet, not on the area; with uneven margins it is then
  // pushed inside the area.
  placed.x = Clamp((sheet.width - placed.width) / 2, sheet.left, sheet.right - placed.width);
  placed.y = Clamp((sheet.height - placed.height) / 2, sheet.bottom, sheet.top - placed.height);
  return placed;
}

PixelSize SendSize(const PrintPlacement& placement, uint32_t widthPixels, uint32_t heightPixels, int printerDpi) {
  if (printerDpi <= 0 || placement.width <= 0 || widthPixels == 0) return {widthPixels, heightPixels};
  // Example: 2550 pixels over 540 pt (7.5 in) give 340 dpi. At 300 dpi the factor is 0.882, and
  // the height of 3300 becomes 2912.
  const double placedDpi = widthPixels / (placement.width / kPointsPerInch);
  if (placedDpi <= printerDpi) return {widthPixels, heightPixels};
  const double factor = printerDpi / placedDpi;
  const auto reduced = [factor](uint32_t pixels) {
    // The result is kept between 1 and the source size, so a tiny factor never yields zero pixels.
    return static_cast<uint32_t>(std::clamp(std::ceil(pixels * factor), 1.0, static_cast<double>(pixels)));
  };
  return {reduced(widthPixels), reduced(heightPixels)};
}
