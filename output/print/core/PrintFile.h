// What one file of a job gives the printer: the sheets of an image (every page of a TIFF), or
// the pages of a PDF, which go to the printer as they stand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "output/image/ImageReader.h"

// Page images above this many pixels are refused: the sheet stays white.
inline constexpr uint64_t kMaxPrintPixels = 250'000'000;

struct PrintFile {
  enum class Kind { Unreadable, Image, Pdf };
  std::string path;
  Kind kind = Kind::Unreadable;
  // The number of images (1, or a TIFF's pages); 0 for a PDF or an unreadable file.
  int images = 0;
};

// Reads only the headers. A PDF is recognised by its content, not by its name.
PrintFile ProbePrintFile(const std::string& path);

// The reader of image `index` of the file; null when it cannot be read.
std::unique_ptr<ImageReader> OpenPrintImage(const PrintFile& file, int index);
