// Pixel layout shared by the image readers and writers: 8-bit samples, rows of
// width * channels bytes, top row first.
#pragma once

#include <cstddef>
#include <cstdint>

// The most memory a reader holds for one page at a time (a row, a band of rows, a whole
// interlaced image, libjpeg's buffers): a page whose header declares more is not opened.
constexpr std::size_t kMaxPageBufferBytes = std::size_t{256} << 20;

enum class ImageFormat { Unknown, Jpeg, Png, Bmp, Tiff };

struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 0;  // 1 grey or 3 RGB
  double xDpi = 0;   // 0 when the file states no resolution
  double yDpi = 0;

  std::size_t RowBytes() const { return static_cast<std::size_t>(width) * channels; }
};
