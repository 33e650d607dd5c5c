// The TIFF page reader of the output step: the first image, and the second as a multi-page
// source is read.
#include "OutputImageFuzz.h"
#include "output/image/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = PageFile("page.tif", data, size);
  for (uint16_t page = 0; page < 2; ++page) {
    auto reader = TiffReader::Open(path, page);
    if (reader) ReadPageRows(*reader);
  }
  return 0;
}
