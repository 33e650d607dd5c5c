// The installed Brastel.so, loaded with dlopen and bound by name as the program binds it. The
// library stays loaded for the whole test process.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "Brastel.h"

// Each member is a pointer with the exact type of the declared library function, filled by name
// from the loaded library.
struct BrastelLibrary {
  decltype(&::SetHKCfg) SetHKCfg;
  decltype(&::GetHKCfg) GetHKCfg;
  decltype(&::SetPreferenceCfg) SetPreferenceCfg;
  decltype(&::GetPreferenceCfg) GetPreferenceCfg;
  decltype(&::GetScannerBrastel) GetScannerBrastel;
  decltype(&::GetScannerErrorCfg) GetScannerErrorCfg;
  decltype(&::SetFileCfg) SetFileCfg;
  decltype(&::GetfileCfg) GetfileCfg;
  decltype(&::GetScannerNameCount) GetScannerNameCount;
  decltype(&::GetScannerName) GetScannerName;
  decltype(&::DeleteScannerName) DeleteScannerName;

  static const BrastelLibrary& Get() {
    // A function-local static, so the library is loaded on the first call only; if the constructor
    // throws, a later call tries again.
    static const BrastelLibrary library;
    return library;
  }

 private:
  BrastelLibrary() {
    const std::string path = std::string(QUILLON_DIST_DIR) + "/Brastel/Brastel.so";
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
    // instead of at a later call; RTLD_LOCAL keeps its symbols from serving other libraries.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("cannot load " + path + ": " + ::dlerror());
    Bind(SetHKCfg, "SetHKCfg");
    Bind(GetHKCfg, "GetHKCfg");
    Bind(SetPreferenceCfg, "SetPreferenceCfg");
    Bind(GetPreferenceCfg, "GetPreferenceCfg");
    Bind(GetScannerBrastel, "GetScannerBrastel");
    Bind(GetScannerErrorCfg, "GetScannerErrorCfg");
    Bind(SetFileCfg, "SetFileCfg");
    Bind(GetfileCfg, "GetfileCfg");
    Bind(GetScannerNameCount, "GetScannerNameCount");
    Bind(GetScannerName, "GetScannerName");
    Bind(DeleteScannerName, "DeleteScannerName");
  }

  template <typename Function>
  void Bind(Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(handle_, name));
    // A missing symbol throws, so once the constructor returns, every member is non-null.
    if (!function) throw std::runtime_error(std::string("Brastel.so lacks ") + name);
  }

  void* handle_;
};
