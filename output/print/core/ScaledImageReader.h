// Reads another reader's image reduced to a smaller size, averaging each target pixel over the
// source pixels it covers. Holds one source row and one row of sums: a page of any size is
// reduced without lying in memory whole.
#pragma once

#include <memory>
#include <vector>

#include "output/image/ImageReader.h"

class ScaledImageReader : public ImageReader {
 public:
  // width and height are clamped to 1 .. the source's size.
  ScaledImageReader(std::unique_ptr<ImageReader> source, uint32_t width, uint32_t height);

  bool ReadRow(uint8_t* row) override;

 private:
  std::unique_ptr<ImageReader> m_source;
  std::vector<uint8_t> m_sourceRow;
  std::vector<uint64_t> m_sums;
  std::vector<uint32_t> m_columnStart;  // first source column of each target column, and the end
  uint32_t m_nextRow = 0;
  uint32_t m_sourceRowsRead = 0;
};
