// Reading of page images row by row, so that a large page never lies in memory whole.
// The format is found from the file's first bytes, never from its name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "output/image/ImageInfo.h"

class ImageReader {
 public:
  virtual ~ImageReader() = default;
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  const ImageInfo& Info() const { return m_info; }
  // Fills row (Info().RowBytes() bytes) with the next row; false on a read error or past the
  // last row. The reader must not be used further after a false.
  virtual bool ReadRow(uint8_t* row) = 0;

 protected:
  ImageReader() = default;
  ImageInfo m_info;
};

ImageFormat DetectImageFormat(const std::string& path);

// Null when the file is missing, of an unknown format or has a header that cannot be read.
std::unique_ptr<ImageReader> OpenImageReader(const std::string& path);
