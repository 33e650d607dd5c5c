/*
 * Classifies a path for printing and later opens its images. ProbePrintFile marks a file as a PDF
 * by its first five bytes. Otherwise it marks an image file with a page count taken from its
 * detected format, or leaves the file unreadable. OpenPrintImage opens one image of a probed file,
 * using the TIFF reader with a page index for TIFFs.
 */
#include "PrintFile.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "output/image/TiffCodec.h"
#include "output/image/TiffReader.h"

namespace {

bool StartsAsPdf(const std::string& path) {
  char magic[5] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  // A file shorter than five bytes, or one with other leading bytes, is not a PDF; the content
  // decides, not the extension.
  return got == sizeof magic && std::memcmp(magic, "%PDF-", sizeof magic) == 0;
}

int CountTiffPages(const std::string& path) {
  TIFF* tiff = OpenQuietTiff(path, "r");
  if (!tiff) return 0;
  const tdir_t pages = TIFFNumberOfDirectories(tiff);
  TIFFClose(tiff);
  // The count is clamped to 65535 because pages are later opened by a 16-bit index.
  return static_cast<int>(std::min<tdir_t>(pages, std::numeric_limits<uint16_t>::max()));
}

}  // namespace

PrintFile ProbePrintFile(const std::string& path) {
  PrintFile file;
  file.path = path;
  if (StartsAsPdf(path)) {
    file.kind = PrintFile::Kind::Pdf;
    return file;
  }
  switch (DetectImageFormat(path)) {
    // An unknown format leaves the PrintFile with its default kind and no images.
    case ImageFormat::Unknown: return file;
    case ImageFormat::Tiff: file.images = CountTiffPages(path); break;
    default: file.images = 1; break;
  }
  // A TIFF whose pages cannot be counted gets 0 images and so is not marked as an image.
  if (file.images > 0) file.kind = PrintFile::Kind::Image;
  return file;
}

std::unique_ptr<ImageReader> OpenPrintImage(const PrintFile& file, int index) {
  // The index is checked against the probed count, so an out-of-range index gives null before any
  // reader is opened.
  if (file.kind != PrintFile::Kind::Image || index < 0 || index >= file.images) return nullptr;
  // The format is detected again at open time, not taken from the probe.
  if (DetectImageFormat(file.path) == ImageFormat::Tiff)
    return TiffReader::Open(file.path, static_cast<uint16_t>(index));
  return OpenImageReader(file.path);
}
