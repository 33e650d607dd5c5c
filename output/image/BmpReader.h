// A Windows bitmap read row by row: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, with
// bit-field masks for 16 and 32 bits, stored bottom-up or top-down. A palette of greys only
// gives a grey image. Run-length compressed files are not read.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output/image/ImageReader.h"

class BmpReader : public ImageReader {
 public:
  static std::unique_ptr<BmpReader> Open(const std::string& path);
  ~BmpReader() override;

  bool ReadRow(uint8_t* row) override;

 private:
  struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
  };

  BmpReader() = default;
  bool ReadHeader(const std::string& path);
  bool ReadPalette(const std::vector<uint8_t>& header, uint32_t headerSize);
  bool ReadMasks(const std::vector<uint8_t>& header, uint32_t headerSize, uint32_t compression);
  uint8_t Sample(uint32_t pixel, const Channel& channel) const;
  void UnpackRow(uint8_t* row) const;

  std::FILE* m_file = nullptr;
  uint32_t m_dataOffset = 0;
  uint32_t m_stride = 0;
  int m_bits = 0;
  bool m_topDown = false;
  uint32_t m_nextRow = 0;
  std::vector<std::array<uint8_t, 3>> m_palette;  // RGB
  std::array<Channel, 3> m_masks{};               // R, G, B
  std::vector<uint8_t> m_fileRow;
};
