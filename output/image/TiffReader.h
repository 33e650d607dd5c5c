// One image of a TIFF file (the first unless another is asked for) read row by row. Striped 8-bit grey, RGB and palette
// images, bilevel images and JPEG-compressed YCbCr are read by scanline; any other layout that libtiff knows (tiles,
// planes, CMYK, 16-bit ...) goes through its RGBA interface one band of strips or tiles at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/image/ImageReader.h"
#include "output/image/TiffCodec.h"

class TiffReader : public ImageReader {
 public:
  // page counts from 0; null when the file has no such page.
  static std::unique_ptr<TiffReader> Open(const std::string& path, uint16_t page = 0);
  ~TiffReader() override;

  bool ReadRow(uint8_t* row) override;

 private:
  enum class Layout { Grey8, Bilevel, Rgb8, Palette, Rgba };

  TiffReader() = default;
  bool ReadHeader(const std::string& path, uint16_t page);
  Layout ChooseLayout();
  bool StartRgba();
  bool ReadScanline(uint8_t* row);
  bool ReadRgbaRow(uint8_t* row);

  TIFF* m_tiff = nullptr;
  Layout m_layout = Layout::Rgba;
  uint16_t m_bits = 0;
  uint16_t m_samples = 0;
  bool m_minIsWhite = false;
  uint16_t* m_colourMap[3] = {};
  uint32_t m_nextRow = 0;
  std::vector<uint8_t> m_scanline;

  TIFFRGBAImage m_rgba{};
  bool m_rgbaStarted = false;
  bool m_bottomUp = false;  // the file's first row is the page's last
  uint32_t m_bandRows = 0;
  uint32_t m_bandStart = 0;
  uint32_t m_bandFilled = 0;
  std::vector<uint32_t> m_band;
};
