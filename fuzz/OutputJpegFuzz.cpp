// The output step's JPEG page reader.
#include "OutputImageFuzz.h"
#include "output/image/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto reader = JpegReader::Open(PageFile("page.jpeg", data, size));
  if (reader) ReadPageRows(*reader);
  return 0;
}
