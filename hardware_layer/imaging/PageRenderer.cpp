/*
 * Turns a source image into scanned page rows. MapGeometry maps each page pixel at the scan
 * resolution to a source column and row, with -1 for points off the sheet, which show the white
 * backing; the tone tables carry contrast, brightness, inversion and the threshold. Without
 * rotation or vertical mirroring the page is streamed: NextRow pulls source rows on demand and
 * emits one row at a time. Otherwise FirstPass must first build the whole page in memory, and
 * EmitFromPage walks it in output order. When analysis is needed, FirstPass samples a histogram
 * and Settle derives the threshold, fill shade and ink share; BeginRows then resets the reading
 * before NextRow.
 */
#include "imaging/PageRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenrowe {

namespace {
constexpr double kMmPerInch = 25.4;
// A source without a resolution is taken at this one when the page takes its own size.
constexpr double kAssumedDpi = 300;
// Every fourth column and every fourth row of the page feeds the histogram.
constexpr int kSampleStep = 4;
// The stop flag is checked once every 32 visited rows.
constexpr int kRowsBetweenChecks = 32;
// No row index can take this value (off-sheet rows are -1), so the first streamed row is always
// produced.
constexpr int kNoRow = -2;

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
    // A split with one class empty has no second mean and is skipped.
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

PageRenderer::PageRenderer(const ImageSize& source, const ScanOptions& options, bool analyse) : m_options(options) {
  MapGeometry(source);
  // The threshold, the shade of an automatic edge fill and blankness all come from the whole page.
  m_analyse = analyse || (m_format.bilevel && m_options.autoThreshold) || m_options.edgeFill == EdgeFill::Auto;
  // Only the turns and the vertical mirror need rows from further down the page; a horizontal
  // mirror is done within the row.
  m_streaming = m_options.rotation != kScanRotate180 && m_options.rotation != kScanRotate90Cw &&
                m_options.rotation != kScanRotate90Ccw && !m_options.mirrorVertical;
  m_threshold = m_options.threshold;
  m_inkPerMille = 1000;  // not blank until the page was looked at
  if (m_options.edgeFill == EdgeFill::Black) m_fill = {0, 0, 0};
  BuildToneTables();
}

void PageRenderer::MapGeometry(const ImageSize& source) {
  const double dpi = m_options.resolution;
  double x1 = m_options.x1, y1 = m_options.y1, x2 = m_options.x2, y2 = m_options.y2;
  double sourceDpiX = source.dpiX, sourceDpiY = source.dpiY;
  if (m_options.autoSize) {
    // The page shrinks to the image: a 2480-pixel-wide image with no resolution, taken at 300 dpi,
    // covers 8.27 inches, so x2 is capped at x1 + 8.27.
    if (sourceDpiX <= 0 || sourceDpiY <= 0) sourceDpiX = sourceDpiY = kAssumedDpi;
    x2 = std::min(x2, x1 + source.width / sourceDpiX);
    y2 = std::min(y2, y1 + source.height / sourceDpiY);
  } else if (sourceDpiX <= 0 || sourceDpiY <= 0) {
    // Without a resolution the image is taken as a sheet as wide as the paper.
    sourceDpiX = sourceDpiY = source.width / (x2 - x1);
  }
  m_sourceWidth = source.width;
  m_paperWidth = x2 - x1;
  m_paperHeight = y2 - y1;
  // At least one pixel each way: 8.5 inches at 300 dpi gives 2550 columns.
  m_pageWidth = std::max(1, static_cast<int>(std::lround((x2 - x1) * dpi)));
  m_pageHeight = std::max(1, static_cast<int>(std::lround((y2 - y1) * dpi)));
  m_sourceX.resize(static_cast<std::size_t>(m_pageWidth));
  m_sourceY.resize(static_cast<std::size_t>(m_pageHeight));
  // The source image lies at the scanner's origin; the paper rectangle is cut from it.
  for (int px = 0; px < m_pageWidth; ++px) {
    // In floating point until it is known to be a column: a file may state any resolution.
    const double sx = std::floor((x1 + (px + 0.5) / dpi) * sourceDpiX);
    m_sourceX[px] = (sx >= 0 && sx < source.width) ? static_cast<int>(sx) : -1;
  }
  for (int py = 0; py < m_pageHeight; ++py) {
    const double sy = std::floor((y1 + (py + 0.5) / dpi) * sourceDpiY);
    m_sourceY[py] = (sy >= 0 && sy < source.height) ? static_cast<int>(sy) : -1;
  }
  // Where page columns follow source columns one to one (the source at the scan resolution) a
  // row is copied, not gathered.
  const auto first = std::find_if(m_sourceX.begin(), m_sourceX.end(), [](int sx) { return sx >= 0; });
  if (first != m_sourceX.end()) {
    const int from = static_cast<int>(first - m_sourceX.begin());
    int to = from + 1;
    while (to < m_pageWidth && m_sourceX[to] == m_sourceX[to - 1] + 1) ++to;
    // The run of consecutive source columns is used only when no later column reaches the sheet,
    // so a row is white, a straight copy, then white.
    if (std::all_of(m_sourceX.begin() + to, m_sourceX.end(), [](int sx) { return sx < 0; }))
      m_copyFrom = from, m_copyTo = to;
  }
  const bool quarterTurn = m_options.rotation == kScanRotate90Ccw || m_options.rotation == kScanRotate90Cw;
  // A quarter turn swaps the output width and height.
  m_format.width = quarterTurn ? m_pageHeight : m_pageWidth;
  m_format.height = quarterTurn ? m_pageWidth : m_pageHeight;
  m_format.color = m_options.mode == kScanModeColor;
  m_format.bilevel = m_options.mode == kScanModeBlackWhite;
  m_format.dpi = m_options.resolution;
  m_format.quality = m_options.quality;
  const double perMm = dpi / kMmPerInch;
  if (m_options.edgeFill != EdgeFill::None) {
    // Margins are given in millimetres: 5 mm at 300 dpi is lround(59.06) = 59 pixels. Without edge
    // fill they stay 0.
    m_marginTop = static_cast<int>(std::lround(m_options.marginTop * perMm));
    m_marginBottom = static_cast<int>(std::lround(m_options.marginBottom * perMm));
    m_marginLeft = static_cast<int>(std::lround(m_options.marginLeft * perMm));
    m_marginRight = static_cast<int>(std::lround(m_options.marginRight * perMm));
  }
}

void PageRenderer::BuildToneTables() {
  // Contrast stretches around mid-grey (up to five times at +100, flat at -100);
  // brightness shifts by up to half the range.
  const double c = m_options.contrast;
  // Contrast 50 gives gain 3, so level 150 maps to (150 - 127.5) * 3 + 127.5 = 195.
  const double gain = c >= 0 ? 1.0 + c / 25.0 : 1.0 + c / 100.0;
  const double shift = m_options.brightness * 1.275;
  const std::uint8_t flip = m_options.invert ? 255 : 0;
  m_toneIdentity = true;
  for (int v = 0; v < 256; ++v) {
    m_tone[v] = Clamp255((v - 127.5) * gain + 127.5 + shift);
    // XOR with 255 equals 255 - v, so inversion is applied after the tone curve.
    m_colourOut[v] = m_tone[v] ^ flip;
    // When the colour table maps every level to itself, EmitStreamed copies colour rows as they
    // are.
    m_toneIdentity = m_toneIdentity && m_colourOut[v] == v;
    const std::uint8_t grey = m_tone[v];
    // The toned grey is thresholded before inversion, so an inverted bilevel page shows white ink
    // on black.
    m_greyOut[v] = (m_format.bilevel ? (grey < m_threshold ? 0 : 255) : grey) ^ flip;
  }
}

std::size_t PageRenderer::HeldBytes() const {
  // A held page is kept whole as RGB: 2550 by 3300 pixels take about 25 MB; a streamed page holds
  // only one row.
  return m_streaming ? 0 : static_cast<std::size_t>(m_pageWidth) * static_cast<std::size_t>(m_pageHeight) * 3;
}

void PageRenderer::ResampleRow(const std::uint8_t* sourceRow, std::uint8_t* out) const {
  if (m_copyFrom >= 0) {
    // Columns before and after the copied run lie off the sheet and show white.
    std::memset(out, 255, static_cast<std::size_t>(m_copyFrom) * 3);
    std::memcpy(out + static_cast<std::size_t>(m_copyFrom) * 3,
                sourceRow + static_cast<std::size_t>(m_sourceX[m_copyFrom]) * 3,
                static_cast<std::size_t>(m_copyTo - m_copyFrom) * 3);
    std::memset(out + static_cast<std::size_t>(m_copyTo) * 3, 255, static_cast<std::size_t>(m_pageWidth - m_copyTo) * 3);
    return;
  }
  for (int px = 0; px < m_pageWidth; ++px, out += 3) {
    const int sx = m_sourceX[px];
    // Outside the sheet the scanner sees its white backing.
    if (sx < 0) {
      out[0] = out[1] = out[2] = 255;
    } else {
      const std::uint8_t* p = sourceRow + static_cast<std::size_t>(sx) * 3;
      out[0] = p[0], out[1] = p[1], out[2] = p[2];
    }
  }
}

bool PageRenderer::PageRow(RowReader& source, int py, std::uint8_t* out, std::string& error) {
  const int sy = m_sourceY[py];
  if (sy < 0) {
    std::memset(out, 255, static_cast<std::size_t>(m_pageWidth) * 3);
    return true;
  }
  // The source row buffer is sized on first use.
  if (m_sourceRow.empty()) m_sourceRow.resize(static_cast<std::size_t>(m_sourceWidth) * 3);
  // m_sourceY never decreases as py grows, so reading goes forward only and stops with row sy in
  // the buffer; page rows sharing a source row reuse it without a read.
  while (m_sourceRowsRead <= sy) {
    if (!source.ReadRow(m_sourceRow.data())) {
      error = source.Error();
      return false;
    }
    ++m_sourceRowsRead;
  }
  ResampleRow(m_sourceRow.data(), out);
  return true;
}

void PageRenderer::Sample(const std::uint8_t* pageRow, std::array<long long, 256>& histogram, long long& samples) const {
  for (int px = 0; px < m_pageWidth; px += kSampleStep) {
    const std::uint8_t* p = pageRow + static_cast<std::size_t>(px) * 3;
    // The histogram counts toned grey, so the threshold and the blank measure follow contrast and
    // brightness.
    ++histogram[m_tone[Luma(p[0], p[1], p[2])]];
    ++samples;
  }
}

void PageRenderer::Settle(const std::array<long long, 256>& histogram, long long samples) {
  m_threshold = m_options.autoThreshold ? OtsuThreshold(histogram) : m_options.threshold;
  // The paper's own shade is the most frequent of the brighter half of the page.
  const auto background = std::max_element(histogram.begin() + 128, histogram.end()) - histogram.begin();
  long long ink = 0;
  // Ink is every sample more than 64 levels darker than the paper: with paper at 240, levels 0 to
  // 175 count.
  for (long long level = 0; level < std::max(0LL, static_cast<long long>(background) - 64); ++level)
    ink += histogram[level];
  // Per mille of the samples taken: 30 ink samples among 1000 give 30; no samples give 0.
  m_inkPerMille = samples ? static_cast<int>(ink * 1000 / samples) : 0;
  std::uint8_t shade = static_cast<std::uint8_t>(background);
  // The fill does not pass through the tone tables, so inversion is applied to its shade here.
  if (m_options.invert) shade = static_cast<std::uint8_t>(255 - shade);
  if (m_options.edgeFill == EdgeFill::Auto) m_fill = {shade, shade, shade};
  // Rebuilt so the grey table uses the threshold just found.
  BuildToneTables();
}

bool PageRenderer::FirstPass(RowReader& source, const std::atomic<bool>& stop, std::string& error) {
  std::array<long long, 256> histogram{};
  long long samples = 0;
  m_sourceRowsRead = 0;
  if (m_streaming) {
    m_pageRow.resize(static_cast<std::size_t>(m_pageWidth) * 3);
  } else {
    m_page.Allocate(m_pageWidth, m_pageHeight, 255);
  }
  // Streamed pages only need the rows that are sampled.
  const int step = m_streaming ? kSampleStep : 1;
  for (int py = 0, count = 0; py < m_pageHeight; py += step, ++count) {
    if (count % kRowsBetweenChecks == 0 && stop.load()) {
      error = "stopped";
      return false;
    }
    std::uint8_t* out = m_streaming ? m_pageRow.data() : m_page.Row(py);
    if (!PageRow(source, py, out, error)) return false;
    // On a held page only every fourth row is sampled.
    if (py % kSampleStep == 0) Sample(out, histogram, samples);
  }
  Settle(histogram, samples);
  return true;
}

void PageRenderer::BeginRows(RowReader* source) {
  m_source = source;
  m_sourceRowsRead = 0;
  // kNoRow makes the first NextRow render a page row.
  m_pageRowY = kNoRow;
  m_nextY = 0;
  if (m_streaming) m_pageRow.resize(static_cast<std::size_t>(m_pageWidth) * 3);
}

bool PageRenderer::InMargin(int px, int py) const {
  return py < m_marginTop || py >= m_pageHeight - m_marginBottom || px < m_marginLeft ||
         px >= m_pageWidth - m_marginRight;
}

void PageRenderer::FillRow(std::uint8_t* row) const {
  if (!m_format.color) {
    // For bilevel output the fill shade snaps to black or white at 128.
    std::memset(row, m_format.bilevel ? (m_fill[0] >= 128 ? 255 : 0) : m_fill[0], static_cast<std::size_t>(m_format.width));
    return;
  }
  for (int x = 0; x < m_format.width; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 3, m_fill.data(), 3);
}

void PageRenderer::FillSides(std::uint8_t* row) const {
  const int width = m_pageWidth;
  // A horizontal mirror swaps which margin ends up on the left of the output row.
  const int left = std::min(width, m_options.mirrorHorizontal ? m_marginRight : m_marginLeft);
  const int right = std::min(width, m_options.mirrorHorizontal ? m_marginLeft : m_marginRight);
  const std::uint8_t grey = m_format.bilevel ? (m_fill[0] >= 128 ? 255 : 0) : m_fill[0];
  auto fill = [&](int from, int to) {
    for (int x = from; x < to; ++x) {
      if (m_format.color) {
        std::memcpy(row + static_cast<std::size_t>(x) * 3, m_fill.data(), 3);
      } else {
        row[x] = grey;
      }
    }
  };
  fill(0, left);
  // Both sides are clamped to the row, so a margin wider than the page cannot reach past it.
  fill(std::max(0, width - right), width);
}

void PageRenderer::EmitPixel(const std::uint8_t* p, std::uint8_t* row, int x) const {
  if (m_format.color) {
    std::uint8_t* out = row + static_cast<std::size_t>(x) * 3;
    out[0] = m_colourOut[p[0]], out[1] = m_colourOut[p[1]], out[2] = m_colourOut[p[2]];
  } else {
    // Grey output is the pixel's luma looked up in the grey table, which applies tone, threshold
    // and inversion.
    row[x] = m_greyOut[Luma(p[0], p[1], p[2])];
  }
}

void PageRenderer::EmitStreamed(const std::uint8_t* pageRow, std::uint8_t* row) const {
  const int width = m_pageWidth;
  if (m_format.color && !m_options.mirrorHorizontal) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 3;
    if (m_toneIdentity) {
      std::memcpy(row, pageRow, bytes);
    } else {
      for (std::size_t i = 0; i < bytes; ++i) row[i] = m_colourOut[pageRow[i]];
    }
  } else if (m_options.mirrorHorizontal) {
    const std::uint8_t* p = pageRow + static_cast<std::size_t>(width - 1) * 3;
    for (int x = 0; x < width; ++x, p -= 3) EmitPixel(p, row, x);
  } else {
    const std::uint8_t* p = pageRow;
    for (int x = 0; x < width; ++x, p += 3) EmitPixel(p, row, x);
  }
  if (m_options.edgeFill != EdgeFill::None) FillSides(row);
}

void PageRenderer::EmitFromPage(int y, std::uint8_t* row) const {
  // The page point of output column x moves by one pixel a column: start and step of the walk.
  auto toPage = [&](int fx, int& px, int& py) {
    switch (m_options.rotation) {
      case kScanRotate180: px = m_pageWidth - 1 - fx, py = m_pageHeight - 1 - y; break;
      case kScanRotate90Cw: px = y, py = m_pageHeight - 1 - fx; break;
      case kScanRotate90Ccw: px = m_pageWidth - 1 - y, py = fx; break;
      default: px = fx, py = y; break;
    }
    if (m_options.mirrorHorizontal) px = m_pageWidth - 1 - px;
    if (m_options.mirrorVertical) py = m_pageHeight - 1 - py;
  };
  int px = 0, py = 0, nextX = 0, nextY = 0;
  toPage(0, px, py);
  toPage(1, nextX, nextY);
  // Every case is linear in fx, so the step from column 0 to column 1 holds for the whole row: for
  // 90 degrees clockwise dx is 0 and dy is -1, so the walk climbs one page row per output column.
  const int dx = nextX - px, dy = nextY - py;
  const std::ptrdiff_t step = (static_cast<std::ptrdiff_t>(dy) * m_pageWidth + dx) * 3;
  std::ptrdiff_t at = (static_cast<std::ptrdiff_t>(py) * m_pageWidth + px) * 3;
  const bool fillEdges = m_options.edgeFill != EdgeFill::None;
  const std::uint8_t grey = m_format.bilevel ? (m_fill[0] >= 128 ? 255 : 0) : m_fill[0];
  for (int x = 0; x < m_format.width; ++x, px += dx, py += dy, at += step) {
    // Margins are tested in page coordinates, so they stay on the sheet's edges whatever the
    // rotation.
    if (fillEdges && InMargin(px, py)) {
      if (m_format.color) {
        std::memcpy(row + static_cast<std::size_t>(x) * 3, m_fill.data(), 3);
      } else {
        row[x] = grey;
      }
      continue;
    }
    EmitPixel(m_page.pixels.data() + at, row, x);
  }
}

bool PageRenderer::NextRow(std::uint8_t* row, std::string& error) {
  const int y = m_nextY++;
  // A held page was filled by FirstPass; its margins are handled pixel by pixel in EmitFromPage.
  if (!m_streaming) {
    EmitFromPage(y, row);
    return true;
  }
  const bool fillEdges = m_options.edgeFill != EdgeFill::None;
  // Top and bottom margin rows are filled without reading the source; the forward-only reading
  // catches up on the next row that needs it.
  if (fillEdges && (y < m_marginTop || y >= m_pageHeight - m_marginBottom)) {
    FillRow(row);
    return true;
  }
  const int sy = m_sourceY[y];
  // Consecutive page rows mapped to the same source row reuse the page row already rendered, and
  // off-sheet rows (-1) share one white row.
  if (sy != m_pageRowY) {
    if (!PageRow(*m_source, y, m_pageRow.data(), error)) return false;
    m_pageRowY = sy;
  }
  EmitStreamed(m_pageRow.data(), row);
  return true;
}

}  // namespace fenrowe
