#include "RecognitionLibrary.h"

#include <optional>
#include <string>

#include "DynamicLibrary.h"
#include "EngineLog.h"
#include "ModulePath.h"

namespace {
constexpr const char* kLibraryName = "ZvOCRSDK_Recognition.so";

RecognitionLibrary* g_loaded = nullptr;  // guarded by the engine's conversion lock

std::string EngineFolder() {
  const std::string self = module_path::PathOfAddress(reinterpret_cast<const void*>(&EngineFolder));
  const auto slash = self.rfind('/');
  return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}
}  // namespace

RecognitionLibrary* RecognitionLibrary::Get() {
  if (!g_loaded) g_loaded = Load();
  return g_loaded;
}

RecognitionLibrary* RecognitionLibrary::IfLoaded() { return g_loaded; }

RecognitionLibrary* RecognitionLibrary::Load() {
  const std::string path = EngineFolder() + "/" + kLibraryName;
  std::string error;
  // Kept loaded to the end: its recognisers and Tesseract's threads may outlive any one call.
  void* handle = dynlib::Open(path, &error);
  if (!handle) {
    EngineLog("cannot load the recognition library: %s", error.c_str());
    return nullptr;
  }
  auto convert = reinterpret_cast<decltype(&ZvOCRRecognition_Convert)>(dynlib::FindSymbol(handle, "ZvOCRRecognition_Convert"));
  auto release =
      reinterpret_cast<decltype(&ZvOCRRecognition_ReleasePool)>(dynlib::FindSymbol(handle, "ZvOCRRecognition_ReleasePool"));
  if (!convert || !release) {
    EngineLog("%s lacks its functions", path.c_str());
    dynlib::Close(handle);
    return nullptr;
  }
  // Static storage rather than the heap: the engine itself is unloaded at the program's end,
  // and with it the only pointer to a heap copy.
  static std::optional<RecognitionLibrary> library;
  library = RecognitionLibrary(convert, release);
  return &*library;
}
