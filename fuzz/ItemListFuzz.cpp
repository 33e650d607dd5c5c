// The UI item list and message list readers, with a small fixed language file.
#include "FuzzFiles.h"
#include "TextTableFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const FuzzFiles& files = FuzzFiles::Get();
  static const bool ready = (files.Write("en-us.ini", "[ROOT]\nScan=Scan\nJam=Paper\\r\\njam\n"), true);
  (void)ready;
  std::string list = files.Write("list.xml", data, size);
  FillAndFreeTextTables(files.dir().c_str(), list.c_str(), list.c_str());
  return 0;
}
