// The fake outside library loaded into a hardware-layer binding, with its test controls, and
// registered as the source of builder values while the object lives.
#pragma once

#include "BuilderConfig.h"
#include "ZvScan_HLDHelper.h"

#include <string>

class FakeHardwareLayer : public ZvScan_HLDHelper {
 public:
  FakeHardwareLayer() {
    GetDllLoader().Reload(FAKE_OUTSIDE_PATH);
    SetBuilderCfgSource(this);
  }
  ~FakeHardwareLayer() {
    SetBuilderCfgSource(nullptr);
    for (const char* key :
         {"PathHKCfg", "PathBrastel", "HKCfgDll", "PathHKUIImg", "PathMLD", "PathOCREngine", "OCREngineDll"}) {
      SetBuilderValue(key, nullptr);
    }
  }

  void SetBuilderValue(const char* key, const char* value) {
    GetDllLoader().GetProc<void (*)(const char*, const char*)>("FakeSetBuilderValue")(key, value);
  }
  std::string LastCall() { return GetDllLoader().GetProc<const char* (*)()>("FakeLastCall")(); }
  std::string LastLog() { return GetDllLoader().GetProc<const char* (*)()>("FakeLastLog")(); }
};
