// An 8-bit RGB image in memory, rows top to bottom, with its resolution when known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/MappedAllocator.h"

namespace fenrowe {

struct Raster {
  int width = 0;
  int height = 0;
  double dpiX = 0;  // 0 = not known
  double dpiY = 0;
  std::vector<std::uint8_t, MappedAllocator<std::uint8_t>> pixels;  // width * height * 3

  void Allocate(int w, int h, std::uint8_t fill) {
    width = w;
    height = h;
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, fill);
  }
  std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * 3; }
  const std::uint8_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width * 3; }
};

}  // namespace fenrowe
