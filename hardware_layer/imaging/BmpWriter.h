// BMP page files: 24-bit colour, 8-bit grey palette, or 1-bit for bilevel pages. BMP keeps
// its rows bottom-up, so each row is written at its place in the file.
#pragma once

#include <cstdio>
#include <vector>

#include "imaging/ImageWriter.h"

namespace fenrowe {

class BmpWriter : public ImageWriter {
 public:
  ~BmpWriter() override;

  bool Begin(const std::string& path, const PageFormat& format) override;
  bool WriteRow(const std::uint8_t* row) override;
  bool Finish() override;

 private:
  bool WriteHeaders();

  std::FILE* m_file = nullptr;
  PageFormat m_format;
  int m_bitsPerPixel = 24;
  std::size_t m_rowBytes = 0;
  std::size_t m_dataOffset = 0;
  int m_nextRow = 0;
  std::vector<std::uint8_t> m_row;
};

}  // namespace fenrowe
