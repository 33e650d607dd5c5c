// One document from the given pages through the installed OCR engine, bound as the program
// binds it; OMP_THREAD_LIMIT=1 is set before the engine is loaded, as the program does.
//   bench_ocr <ZvOCRSDK_Core.so> <output> <language name> <page>...
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "ZvOCRSDK.h"

namespace {

template <typename Function>
Function Bind(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <ZvOCRSDK_Core.so> <output> <language name> <page>...\n",
                 argv[0]);
    return 2;
  }
  setenv("OMP_THREAD_LIMIT", "1", 0);
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto init = Bind<decltype(&ZvOCRSDK_Init)>(library, "ZvOCRSDK_Init");
  auto uninit = Bind<decltype(&ZvOCRSDK_UnInit)>(library, "ZvOCRSDK_UnInit");
  auto add =
      Bind<decltype(&ZvOCRSDK_AddFileToRecognizeList)>(library, "ZvOCRSDK_AddFileToRecognizeList");
  auto convert = Bind<decltype(&ZvOCRSDK_ConvertToFile)>(library, "ZvOCRSDK_ConvertToFile");
  if (!init || !uninit || !add || !convert || init() != 0) return 1;
  for (int i = 4; i < argc; ++i) add(argv[i]);
  const int result = convert(argv[2], argv[3]);
  uninit();
  dlclose(library);
  if (result != 0) std::fprintf(stderr, "conversion failed: %d\n", result);
  return result == 0 ? 0 : 1;
}
