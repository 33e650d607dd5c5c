/*
 * Finds a page file's format from its leading signature bytes and hands the file to the reader for
 * that format; the file's name plays no part.
 */
#include "output/image/ImageReader.h"

#include <cstdio>
#include <cstring>

#include "output/image/BmpReader.h"
#include "output/image/JpegReader.h"
#include "output/image/PngReader.h"
#include "output/image/TiffReader.h"

ImageFormat DetectImageFormat(const std::string& path) {
  // Zeroed, and each test first checks got, so a file shorter than a signature never matches it
  // and an empty file is Unknown.
  unsigned char magic[8] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return ImageFormat::Unknown;
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return ImageFormat::Jpeg;
  if (got >= 8 && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') return ImageFormat::Bmp;
  // TIFF in either byte order, in both header forms.
  if (got >= 4 && (std::memcmp(magic, "II*\0", 4) == 0 || std::memcmp(magic, "MM\0*", 4) == 0 ||
                   std::memcmp(magic, "II+\0", 4) == 0 || std::memcmp(magic, "MM\0+", 4) == 0))
    return ImageFormat::Tiff;
  return ImageFormat::Unknown;
}

// Null for Unknown, the same as for a file that cannot be opened.
std::unique_ptr<ImageReader> OpenImageReader(const std::string& path) {
  switch (DetectImageFormat(path)) {
    case ImageFormat::Jpeg: return JpegReader::Open(path);
    case ImageFormat::Png: return PngReader::Open(path);
    case ImageFormat::Bmp: return BmpReader::Open(path);
    case ImageFormat::Tiff: return TiffReader::Open(path);
    case ImageFormat::Unknown: break;
  }
  return nullptr;
}
