/*
 * Computes the expected page from a source raster held whole. Each output pixel is traced back
 * through rotation and mirrors to a page pixel, then to the nearest source pixel. That pixel's
 * colour goes through a tone table and then colour, grey or a threshold, with invert and edge fill
 * on top. A grid of every fourth page pixel feeds the histogram and grey list, which fix the
 * automatic threshold, the shade for automatic fill and the blank flag before any pixel is
 * written.
 */
#include "ReferenceRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

using fenrowe::EdgeFill;

namespace {
// Rounds half away from zero before clamping, so 255.5 gives 255 and -0.4 gives 0.
std::uint8_t Clamp255(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }
// The weights sum to 1000, so a neutral grey stays exact: Luma(v, v, v) = v.
int Luma(int r, int g, int b) { return (r * 299 + g * 587 + b * 114) / 1000; }

// The automatic threshold by its definition rather than by the renderer's running sums: the level
// t that splits the sampled greys into those below t and the rest with the least spread within
// the two classes (the sum of squared distances from each class's mean), the lowest such t when
// several tie. The spread is compared exactly, in integers, over the samples themselves.
int LeastSpreadThreshold(const std::vector<int>& greys) {
  using Wide = __int128;
  // Returns false when t leaves a class empty; otherwise the spread is numerator / denominator
  // with denominator = count0 * count1. These products grow like n^3 * 65025 for n samples, which
  // passes 64 bits near a million samples.
  auto spreadTimesCounts = [&](int t, Wide& numerator, Wide& denominator) {
    Wide count[2] = {0, 0}, sum[2] = {0, 0}, squares[2] = {0, 0};
    for (const int g : greys) {
      const int side = g < t ? 0 : 1;
      ++count[side], sum[side] += g, squares[side] += static_cast<Wide>(g) * g;
    }
    if (count[0] == 0 || count[1] == 0) return false;
    // spread = squares - sum0^2 / count0 - sum1^2 / count1, over the common denominator
    denominator = count[0] * count[1];
    numerator = (squares[0] + squares[1]) * denominator - sum[0] * sum[0] * count[1] - sum[1] * sum[1] * count[0];
    return true;
  };
  // If no t splits the samples, as when every sample is the same grey, 128 is returned.
  int best = 128;
  Wide bestNumerator = 0, bestDenominator = 0;
  for (int t = 1; t < 256; ++t) {
    Wide numerator, denominator;
    if (!spreadTimesCounts(t, numerator, denominator)) continue;
    // Cross-multiplying compares the fractions without dividing, since both denominators are
    // positive. The strict < keeps the lowest t on a tie.
    if (bestDenominator == 0 || numerator * bestDenominator < bestNumerator * denominator)
      best = t, bestNumerator = numerator, bestDenominator = denominator;
  }
  return best;
}
}  // namespace

ReferencePage ReferenceRender(const fenrowe::Raster& source, const fenrowe::ScanOptions& o) {
  const double dpi = o.resolution;
  double x1 = o.x1, y1 = o.y1, x2 = o.x2, y2 = o.y2, sdx = source.dpiX, sdy = source.dpiY;
  if (o.autoSize) {
    if (sdx <= 0 || sdy <= 0) sdx = sdy = 300;
    x2 = std::min(x2, x1 + source.width / sdx);
    y2 = std::min(y2, y1 + source.height / sdy);
  } else if (sdx <= 0 || sdy <= 0) {
    // Without a stated resolution, the source width is stretched over the page: 80 pixels over 3.5
    // inches gives about 22.86 dpi.
    sdx = sdy = source.width / (x2 - x1);
  }
  // The page is at least one pixel each way; 3.5 inches at 33 dpi is 115.5, which lround takes to
  // 116.
  const int pw = std::max(1, static_cast<int>(std::lround((x2 - x1) * dpi)));
  const int ph = std::max(1, static_cast<int>(std::lround((y2 - y1) * dpi)));
  auto sourceAt = [&](int px, int py, std::uint8_t* rgb) {
    // Takes the output pixel's centre in inches, times the source dpi, floored. At 20 dpi both
    // ways, pixel 0 lands at 0.5 and reads source pixel 0; anything off the source reads as white.
    const double sx = std::floor((x1 + (px + 0.5) / dpi) * sdx);
    const double sy = std::floor((y1 + (py + 0.5) / dpi) * sdy);
    if (!(sx >= 0 && sy >= 0 && sx < source.width && sy < source.height)) {
      rgb[0] = rgb[1] = rgb[2] = 255;
      return;
    }
    const std::uint8_t* p = source.Row(static_cast<int>(sy)) + static_cast<std::size_t>(sx) * 3;
    rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
  };
  std::array<std::uint8_t, 256> tone{};
  // Contrast 40 gives a gain of 2.6 and -60 a gain of 0.4, and brightness 30 shifts by 38.25, all
  // about 127.5.
  const double gain = o.contrast >= 0 ? 1.0 + o.contrast / 25.0 : 1.0 + o.contrast / 100.0;
  for (int v = 0; v < 256; ++v) tone[v] = Clamp255((v - 127.5) * gain + 127.5 + o.brightness * 1.275);
  std::array<long long, 256> histogram{};
  std::vector<int> greys;
  long long samples = 0;
  // Samples every fourth pixel both ways in page coordinates; a 70 x 90 page gives 18 * 23 = 414
  // samples.
  for (int py = 0; py < ph; py += 4) {
    for (int px = 0; px < pw; px += 4) {
      std::uint8_t s[3];
      sourceAt(px, py, s);
      ++histogram[tone[Luma(s[0], s[1], s[2])]];
      greys.push_back(tone[Luma(s[0], s[1], s[2])]);
      ++samples;
    }
  }
  const int threshold = o.autoThreshold ? LeastSpreadThreshold(greys) : o.threshold;
  // The background is the commonest level from 128 up, the lowest on a tie. Levels more than 64
  // below it count as ink, so a background of 220 makes 0 to 155 ink.
  const auto background = std::max_element(histogram.begin() + 128, histogram.end()) - histogram.begin();
  long long ink = 0;
  for (long long level = 0; level < std::max(0LL, static_cast<long long>(background) - 64); ++level)
    ink += histogram[level];
  std::uint8_t shade = static_cast<std::uint8_t>(background);
  if (o.invert) shade = static_cast<std::uint8_t>(255 - shade);
  // Black fill stays 0 and white fill 255 under invert; only the automatic shade is inverted.
  std::uint8_t fill = o.edgeFill == EdgeFill::Black ? 0 : (o.edgeFill == EdgeFill::Auto ? shade : 255);
  const double perMm = dpi / 25.4;
  const bool edges = o.edgeFill != EdgeFill::None;
  // Margins are millimetres at the output dpi: 5 mm at 20 dpi is 3.94, rounded to 4 pixels.
  const int mt = edges ? static_cast<int>(std::lround(o.marginTop * perMm)) : 0;
  const int mb = edges ? static_cast<int>(std::lround(o.marginBottom * perMm)) : 0;
  const int ml = edges ? static_cast<int>(std::lround(o.marginLeft * perMm)) : 0;
  const int mr = edges ? static_cast<int>(std::lround(o.marginRight * perMm)) : 0;

  ReferencePage page;
  const bool quarter = o.rotation == kScanRotate90Ccw || o.rotation == kScanRotate90Cw;
  page.format.width = quarter ? ph : pw;
  page.format.height = quarter ? pw : ph;
  page.format.color = o.mode == kScanModeColor;
  page.format.bilevel = o.mode == kScanModeBlackWhite;
  // A page is blank when it has under one ink sample per thousand in integer terms. With 414
  // samples, a single ink sample gives 1000 / 414 = 2, so the page is not blank.
  page.blank = samples == 0 || ink * 1000 / samples < 1;
  const int channels = page.format.color ? 3 : 1;
  page.pixels.resize(static_cast<std::size_t>(page.format.width) * page.format.height * channels);
  const std::uint8_t flip = o.invert ? 255 : 0;
  for (int y = 0; y < page.format.height; ++y) {
    for (int x = 0; x < page.format.width; ++x) {
      // For a quarter turn clockwise, output column x reads page row ph - 1 - x and output row y
      // reads page column y.
      int px = x, py = y;
      switch (o.rotation) {
        case kScanRotate180: px = pw - 1 - x, py = ph - 1 - y; break;
        case kScanRotate90Cw: px = y, py = ph - 1 - x; break;
        case kScanRotate90Ccw: px = pw - 1 - y, py = x; break;
        default: break;
      }
      if (o.mirrorHorizontal) px = pw - 1 - px;
      if (o.mirrorVertical) py = ph - 1 - py;
      // Margins are judged on page coordinates after mapping back, so they follow the page's sides
      // whatever the rotation or mirror.
      const bool inMargin = edges && (py < mt || py >= ph - mb || px < ml || px >= pw - mr);
      std::uint8_t* out = page.pixels.data() + (static_cast<std::size_t>(y) * page.format.width + x) * channels;
      std::uint8_t s[3];
      sourceAt(px, py, s);
      if (page.format.color) {
        // Colour tones each channel rather than the luma, and XOR with 255 gives 255 - v.
        for (int c = 0; c < 3; ++c) out[c] = inMargin ? fill : static_cast<std::uint8_t>(tone[s[c]] ^ flip);
      } else if (inMargin) {
        out[0] = page.format.bilevel ? (fill >= 128 ? 255 : 0) : fill;
      } else {
        const std::uint8_t grey = tone[Luma(s[0], s[1], s[2])];
        // Inversion comes after thresholding, so it swaps black and white.
        out[0] = (page.format.bilevel ? (grey < threshold ? 0 : 255) : grey) ^ flip;
      }
    }
  }
  return page;
}
