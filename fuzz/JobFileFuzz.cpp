// The job-file reader, then a store on top of whatever it cached.
#include <memory>

#include "Brastel.h"
#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const FuzzFiles& files = FuzzFiles::Get();
  std::string path = files.Write("job.xml", data, size);
  auto record = std::make_unique<ButtonCfg>();
  GetHKCfg(record.get(), path.c_str(), 1);
  for (int dest = 0; dest < kDestinationCount; ++dest) {
    record->m_nScanTo = dest;
    GetHKCfg(record.get(), path.c_str(), 0);
  }
  SetHKCfg(*record, files.Path("stored.xml").c_str());
  return 0;
}
