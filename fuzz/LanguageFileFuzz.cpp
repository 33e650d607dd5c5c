// The language-file reader, through both text tables with fixed lists whose keys the input may
// hold.
#include "FuzzFiles.h"
#include "TextTableFuzz.h"

namespace {

std::string ItemList() {
  std::string xml = "<Items>";
  for (int i = 0; i < UI_ITEM_LIST_COUNT; ++i) xml += "<i>K" + std::to_string(i % 16) + "</i>";
  return xml + "<i/></Items>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const FuzzFiles& files = FuzzFiles::Get();
  static const std::string items = files.Write("items.xml", ItemList());
  static const std::string messages =
      files.Write("messages.xml", "<E><e a=\"1\" b=\"1\">K1</e><e a=\"2\" b=\"0\">k2</e></E>");
  files.Write("en-us.ini", data, size);
  FillAndFreeTextTables(files.dir().c_str(), items.c_str(), messages.c_str());
  return 0;
}
