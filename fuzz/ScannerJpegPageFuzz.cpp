// The virtual scanner's JPEG feeder pages.
#include "ScannerPageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return scanner_page_fuzz::FuzzPage(data, size, "page.jpeg");
}
