// A PNG file read row by row through libpng. Palette and low bit depths are expanded, 16-bit
// samples cut to 8 and transparency laid over white. Interlaced files are decoded whole, since
// their rows only exist after the last pass.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "output/image/ImageReader.h"

class PngReader : public ImageReader {
 public:
  static std::unique_ptr<PngReader> Open(const std::string& path);
  ~PngReader() override;

  bool ReadRow(uint8_t* row) override;

 private:
  PngReader() = default;
  bool ReadHeader(const std::string& path);
  bool ReadDecodedRow(uint8_t* decoded);
  bool DecodeInterlaced();
  void Flatten(const uint8_t* decoded, uint8_t* row) const;

  std::FILE* m_file = nullptr;
  png_structp m_png = nullptr;
  png_infop m_pngInfo = nullptr;
  int m_decodedChannels = 0;  // channels as libpng hands them out, alpha included
  bool m_interlaced = false;
  uint32_t m_nextRow = 0;
  std::vector<uint8_t> m_decodedRow;
  std::vector<uint8_t> m_wholeImage;  // interlaced files only
};
