// The save-path reader into a full-sized array, then a store of what it gave.
#include <vector>

#include "Brastel.h"
#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const FuzzFiles& files = FuzzFiles::Get();
  std::string path = files.Write("SavePath.xml", data, size);
  std::vector<SaveFileItem> items(SAVEFILEITEM_MAX);
  GetfileCfg(items.data(), path.c_str());
  SetFileCfg(items.data(), files.Path("stored.xml").c_str());
  return 0;
}
