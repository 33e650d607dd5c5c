// The output step's BMP page reader.
#include "OutputImageFuzz.h"
#include "output/image/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto reader = BmpReader::Open(PageFile("page.bmp", data, size));
  if (reader) ReadPageRows(*reader);
  return 0;
}
