/*
 * Shrinks an image by box-averaging while reading it. The constructor fixes the source column span
 * of each target column. Each ReadRow reads the source rows that map to the next target row, sums
 * each block and divides with rounding. Rows come strictly in order, since the source is read once
 * from the top.
 */
#include "ScaledImageReader.h"

#include <algorithm>

namespace {

// The first source index of target index i when n source items become m target items.
uint32_t SpanStart(uint32_t i, uint32_t n, uint32_t m) {
  // The 64-bit product keeps i * n from overflowing. Example: n = 10 and m = 3 give starts 0, 3,
  // 6, 10, so the spans are 3, 3 and 4 wide.
  return static_cast<uint32_t>(static_cast<uint64_t>(i) * n / m);
}

}  // namespace

ScaledImageReader::ScaledImageReader(std::unique_ptr<ImageReader> source, uint32_t width, uint32_t height)
    : m_source(std::move(source)) {
  const ImageInfo& from = m_source->Info();
  m_info = from;
  // With the target no larger than the source, every span covers at least one source pixel, so
  // count is never zero.
  m_info.width = std::clamp<uint32_t>(width, 1, from.width);
  m_info.height = std::clamp<uint32_t>(height, 1, from.height);
  m_sourceRow.resize(from.RowBytes());
  m_sums.resize(m_info.RowBytes());
  m_columnStart.resize(m_info.width + 1);
  for (uint32_t x = 0; x <= m_info.width; ++x) m_columnStart[x] = SpanStart(x, from.width, m_info.width);
}

bool ScaledImageReader::ReadRow(uint8_t* row) {
  const ImageInfo& from = m_source->Info();
  if (m_nextRow >= m_info.height) return false;
  const uint32_t rowEnd = SpanStart(m_nextRow + 1, from.height, m_info.height);
  std::fill(m_sums.begin(), m_sums.end(), 0);
  // This is taken before the loop advances m_sourceRowsRead.
  const uint32_t rows = rowEnd - m_sourceRowsRead;
  const int channels = m_info.channels;
  for (; m_sourceRowsRead < rowEnd; ++m_sourceRowsRead) {
    // A failed source read ends the image with m_nextRow unchanged.
    if (!m_source->ReadRow(m_sourceRow.data())) return false;
    for (uint32_t x = 0; x < m_info.width; ++x)
      for (uint32_t sx = m_columnStart[x]; sx < m_columnStart[x + 1]; ++sx)
        for (int c = 0; c < channels; ++c) m_sums[x * channels + c] += m_sourceRow[sx * channels + c];
  }
  for (uint32_t x = 0; x < m_info.width; ++x) {
    const uint32_t count = rows * (m_columnStart[x + 1] - m_columnStart[x]);
    for (int c = 0; c < channels; ++c)
      row[x * channels + c] = static_cast<uint8_t>((m_sums[x * channels + c] + count / 2) / count);
  }
  ++m_nextRow;
  return true;
}
