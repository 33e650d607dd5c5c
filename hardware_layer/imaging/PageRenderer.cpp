#include "imaging/PageRenderer.h"

#include <algorithm>
#include <cmath>

namespace fenrowe {

namespace {
constexpr double kMmPerInch = 25.4;
// A source without a resolution is taken at this one when the page takes its own size.
constexpr double kAssumedDpi = 300;
constexpr int kSampleStep = 4;

std::uint8_t Clamp255(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Otsu's threshold: the level that best splits the histogram into two classes.
int OtsuThreshold(const std::array<long long, 256>& histogram) {
  long long total = 0;
  double sum = 0;
  for (int i = 0; i < 256; ++i) total += histogram[i], sum += static_cast<double>(i) * histogram[i];
  double sumBelow = 0, best = -1;
  long long below = 0;
  int threshold = 128;
  for (int i = 0; i < 256; ++i) {
    below += histogram[i];
    if (below == 0 || below == total) continue;
    sumBelow += static_cast<double>(i) * histogram[i];
    const double meanBelow = sumBelow / below;
    const double meanAbove = (sum - sumBelow) / (total - below);
    const double between =
        static_cast<double>(below) * (total - below) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
    if (between > best) best = between, threshold = i + 1;
  }
  return threshold;
}
}  // namespace

PageRenderer::PageRenderer(const Raster& source, const ScanOptions& options) : m_source(source), m_options(options) {
  MapGeometry();
  BuildToneTable();
  Analyse();
}

void PageRenderer::MapGeometry() {
  const double dpi = m_options.resolution;
  double x1 = m_options.x1, y1 = m_options.y1, x2 = m_options.x2, y2 = m_options.y2;
  double sourceDpiX = m_source.dpiX, sourceDpiY = m_source.dpiY;
  if (m_options.autoSize) {
    if (sourceDpiX <= 0 || sourceDpiY <= 0) sourceDpiX = sourceDpiY = kAssumedDpi;
    x2 = std::min(x2, x1 + m_source.width / sourceDpiX);
    y2 = std::min(y2, y1 + m_source.height / sourceDpiY);
  } else if (sourceDpiX <= 0 || sourceDpiY <= 0) {
    // Without a resolution the image is taken as a sheet as wide as the paper.
    sourceDpiX = sourceDpiY = m_source.width / (x2 - x1);
  }
  m_paperWidth = x2 - x1;
  m_paperHeight = y2 - y1;
  m_pageWidth = std::max(1, static_cast<int>(std::lround((x2 - x1) * dpi)));
  m_pageHeight = std::max(1, static_cast<int>(std::lround((y2 - y1) * dpi)));
  m_sourceX.resize(static_cast<std::size_t>(m_pageWidth));
  m_sourceY.resize(static_cast<std::size_t>(m_pageHeight));
  // The source image lies at the scanner's origin; the paper rectangle is cut from it.
  for (int px = 0; px < m_pageWidth; ++px) {
    const auto sx = static_cast<int>(std::floor((x1 + (px + 0.5) / dpi) * sourceDpiX));
    m_sourceX[px] = (sx >= 0 && sx < m_source.width) ? sx : -1;
  }
  for (int py = 0; py < m_pageHeight; ++py) {
    const auto sy = static_cast<int>(std::floor((y1 + (py + 0.5) / dpi) * sourceDpiY));
    m_sourceY[py] = (sy >= 0 && sy < m_source.height) ? sy : -1;
  }
  const bool quarterTurn = m_options.rotation == kScanRotate90Ccw || m_options.rotation == kScanRotate90Cw;
  m_format.width = quarterTurn ? m_pageHeight : m_pageWidth;
  m_format.height = quarterTurn ? m_pageWidth : m_pageHeight;
  m_format.color = m_options.mode == kScanModeColor;
  m_format.bilevel = m_options.mode == kScanModeBlackWhite;
  m_format.dpi = m_options.resolution;
  m_format.quality = m_options.quality;
  const double perMm = dpi / kMmPerInch;
  if (m_options.edgeFill != EdgeFill::None) {
    m_marginTop = static_cast<int>(std::lround(m_options.marginTop * perMm));
    m_marginBottom = static_cast<int>(std::lround(m_options.marginBottom * perMm));
    m_marginLeft = static_cast<int>(std::lround(m_options.marginLeft * perMm));
    m_marginRight = static_cast<int>(std::lround(m_options.marginRight * perMm));
  }
}

void PageRenderer::BuildToneTable() {
  // Contrast stretches around mid-grey (up to five times at +100, flat at -100);
  // brightness shifts by up to half the range.
  const double c = m_options.contrast;
  const double gain = c >= 0 ? 1.0 + c / 25.0 : 1.0 + c / 100.0;
  const double shift = m_options.brightness * 1.275;
  for (int v = 0; v < 256; ++v) m_tone[v] = Clamp255((v - 127.5) * gain + 127.5 + shift);
}

void PageRenderer::Analyse() {
  std::array<long long, 256> histogram{};
  long long samples = 0;
  for (int py = 0; py < m_pageHeight; py += kSampleStep) {
    for (int px = 0; px < m_pageWidth; px += kSampleStep) {
      const Sample s = SourceAt(px, py);
      ++histogram[m_tone[Luma(s.r, s.g, s.b)]];
      ++samples;
    }
  }
  m_threshold = m_options.autoThreshold ? OtsuThreshold(histogram) : m_options.threshold;
  // The paper's own shade is the most frequent of the brighter half of the page.
  const auto background = std::max_element(histogram.begin() + 128, histogram.end()) - histogram.begin();
  long long ink = 0;
  for (long long level = 0; level < std::max(0LL, static_cast<long long>(background) - 64); ++level)
    ink += histogram[level];
  m_inkPerMille = samples ? static_cast<int>(ink * 1000 / samples) : 0;
  std::uint8_t shade = static_cast<std::uint8_t>(background);
  if (m_options.invert) shade = static_cast<std::uint8_t>(255 - shade);
  switch (m_options.edgeFill) {
    case EdgeFill::Black: m_fill = {0, 0, 0}; break;
    case EdgeFill::Auto: m_fill = {shade, shade, shade}; break;
    default: m_fill = {255, 255, 255}; break;
  }
}

void PageRenderer::ToPage(int fx, int fy, int& px, int& py) const {
  switch (m_options.rotation) {
    case kScanRotate180: px = m_pageWidth - 1 - fx, py = m_pageHeight - 1 - fy; break;
    case kScanRotate90Cw: px = fy, py = m_pageHeight - 1 - fx; break;
    case kScanRotate90Ccw: px = m_pageWidth - 1 - fy, py = fx; break;
    default: px = fx, py = fy; break;
  }
  if (m_options.mirrorHorizontal) px = m_pageWidth - 1 - px;
  if (m_options.mirrorVertical) py = m_pageHeight - 1 - py;
}

PageRenderer::Sample PageRenderer::SourceAt(int px, int py) const {
  const int sx = m_sourceX[px];
  const int sy = m_sourceY[py];
  // Outside the sheet the scanner sees its white backing.
  if (sx < 0 || sy < 0) return {false, 255, 255, 255};
  const std::uint8_t* p = m_source.Row(sy) + static_cast<std::size_t>(sx) * 3;
  return {true, p[0], p[1], p[2]};
}

bool PageRenderer::InMargin(int px, int py) const {
  return py < m_marginTop || py >= m_pageHeight - m_marginBottom || px < m_marginLeft ||
         px >= m_pageWidth - m_marginRight;
}

void PageRenderer::RenderRow(int y, std::uint8_t* row) const {
  const bool fillEdges = m_options.edgeFill != EdgeFill::None;
  const std::uint8_t flip = m_options.invert ? 255 : 0;
  for (int x = 0; x < m_format.width; ++x) {
    int px = 0, py = 0;
    ToPage(x, y, px, py);
    const bool fill = fillEdges && InMargin(px, py);
    const Sample s = fill ? Sample{true, 0, 0, 0} : SourceAt(px, py);
    if (m_format.color) {
      std::uint8_t* out = row + static_cast<std::size_t>(x) * 3;
      if (fill) {
        out[0] = m_fill[0], out[1] = m_fill[1], out[2] = m_fill[2];
      } else {
        out[0] = m_tone[s.r] ^ flip, out[1] = m_tone[s.g] ^ flip, out[2] = m_tone[s.b] ^ flip;
      }
      continue;
    }
    if (fill) {
      row[x] = m_format.bilevel ? (m_fill[0] >= 128 ? 255 : 0) : m_fill[0];
      continue;
    }
    const std::uint8_t grey = m_tone[Luma(s.r, s.g, s.b)];
    const std::uint8_t level = m_format.bilevel ? (grey < m_threshold ? 0 : 255) : grey;
    row[x] = level ^ flip;
  }
}

}  // namespace fenrowe
