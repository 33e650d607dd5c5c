// The output step's PNG page reader.
#include "OutputImageFuzz.h"
#include "output/image/PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto reader = PngReader::Open(PageFile("page.png", data, size));
  if (reader) ReadPageRows(*reader);
  return 0;
}
