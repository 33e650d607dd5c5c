// The preference-file reader, then a store of what it gave.
#include <memory>

#include "Brastel.h"
#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const FuzzFiles& files = FuzzFiles::Get();
  std::string path = files.Write("Preference.xml", data, size);
  char16_t none[] = u"";
  PreferenceCfg record{none, 0, 0, 0, 0, 0, 0};
  GetPreferenceCfg(&record, path.c_str());
  // Only a name the reader put in place of the empty stack buffer is taken over and freed with
  // delete[], once the store has used it.
  std::unique_ptr<char16_t[]> name(record.szSelectScannerName != none ? record.szSelectScannerName : nullptr);
  SetPreferenceCfg(&record, files.Path("stored.xml").c_str());
  return 0;
}
