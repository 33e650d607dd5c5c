// Rows of an image already in memory: the sample pages and the blank backs.
#pragma once

#include "imaging/Raster.h"
#include "imaging/RowReader.h"

namespace fenrowe {

class RasterRowReader : public RowReader {
 public:
  explicit RasterRowReader(Raster raster);

  bool ReadRow(std::uint8_t* rgb) override;
  bool Rewind() override;
  std::size_t HeldBytes() const override { return m_raster.pixels.size(); }

 private:
  Raster m_raster;
  int m_next = 0;
};

}  // namespace fenrowe
