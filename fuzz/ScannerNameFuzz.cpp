// The scanner-name reader and every name it hands out.
#include "Brastel.h"
#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const FuzzFiles& files = FuzzFiles::Get();
  std::string path = files.Write("names.xml", data, size);
  int count = GetScannerNameCount(path.c_str());
  for (int i = -1; i <= count; ++i) {
    char* name = nullptr;
    GetScannerName(&name, i);
    DeleteScannerName(&name);
  }
  return 0;
}
