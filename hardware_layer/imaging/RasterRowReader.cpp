/*
 * Rows of a Raster moved into the reader, copied out top to bottom; Rewind only resets the row
 * counter, since the pixels stay held.
 */
#include "imaging/RasterRowReader.h"

#include <cstring>
#include <utility>

namespace fenrowe {

RasterRowReader::RasterRowReader(Raster raster)
    : RowReader({raster.width, raster.height, raster.dpiX, raster.dpiY}), m_raster(std::move(raster)) {}

bool RasterRowReader::ReadRow(std::uint8_t* rgb) {
  if (m_next >= m_raster.height) return Fail("read past the last row");
  std::memcpy(rgb, m_raster.Row(m_next++), static_cast<std::size_t>(m_raster.width) * 3);
  return true;
}

bool RasterRowReader::Rewind() {
  m_next = 0;
  return true;
}

}  // namespace fenrowe
