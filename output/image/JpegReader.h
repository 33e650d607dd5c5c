// A JPEG file read row by row through libjpeg. CMYK and YCCK files are handed out as RGB.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/image/ImageReader.h"
#include "output/image/JpegCodec.h"

class JpegReader : public ImageReader {
 public:
  // Reads only the markers up to the image data; null when the header is not valid JPEG.
  static std::unique_ptr<JpegReader> Open(const std::string& path);
  ~JpegReader() override;

  bool ReadRow(uint8_t* row) override;

  // The components as stored in the file: 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK.
  int StoredComponents() const { return m_storedComponents; }
  // An Adobe APP14 marker: its CMYK data is stored inverted.
  bool HasAdobeMarker() const { return m_adobeMarker; }

 private:
  JpegReader() = default;
  bool ReadHeader(const std::string& path);
  bool StartDecompress();
  bool ReadCmykRowAsRgb(uint8_t* row);

  jpeg_decompress_struct m_cinfo{};
  JpegErrorTrap m_trap{};
  std::FILE* m_file = nullptr;
  bool m_created = false;
  bool m_started = false;
  int m_storedComponents = 0;
  bool m_adobeMarker = false;
  std::vector<uint8_t> m_cmykRow;
};
