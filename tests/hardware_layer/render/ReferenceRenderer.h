// The page render done the plain way, one output pixel at a time through the whole source
// image held in memory: the oracle the streamed, row-wise renderer must match pixel for pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/ImageWriter.h"
#include "imaging/Raster.h"
#include "scan/ScanOptions.h"

struct ReferencePage {
  fenrowe::PageFormat format;
  bool blank = false;
  std::vector<std::uint8_t> pixels;  // rows of format.width * (3 or 1) bytes
};

ReferencePage ReferenceRender(const fenrowe::Raster& source, const fenrowe::ScanOptions& options);
