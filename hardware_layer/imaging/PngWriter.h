// PNG page files through libpng: RGB, grey, or one bit a pixel for bilevel pages.
#pragma once

#include <cstdio>
#include <vector>

#include <png.h>

#include "imaging/ImageWriter.h"

namespace fenrowe {

class PngWriter : public ImageWriter {
 public:
  ~PngWriter() override;

  bool Begin(const std::string& path, const PageFormat& format) override;
  bool WriteRow(const std::uint8_t* row) override;
  bool Finish() override;

 private:
  bool WriteHeader(const PageFormat& format);

  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
  std::FILE* m_file = nullptr;
  bool m_bilevel = false;
  int m_width = 0;
  std::vector<png_byte> m_packed;
};

}  // namespace fenrowe
