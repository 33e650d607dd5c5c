// One document from the given pages through the installed OCR engine, bound as the program
// binds it, with no thread limit in the environment, as the program loads it.
//   bench_ocr [--cancel-after <ms>] <ZvOCRSDK_Core.so> <output> <language name> <page>...
// With --cancel-after, CancelProcess is called that long after the first progress report, and
// the time from the call until the conversion returned is printed.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ZvOCRSDK.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_started{false};

bool OnProgress(int, int, int, int) {
  g_started = true;
  return true;
}

template <typename Function>
Function Bind(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
  int cancelAfterMs = -1;
  if (argc > 2 && std::strcmp(argv[1], "--cancel-after") == 0) {
    cancelAfterMs = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s [--cancel-after <ms>] <ZvOCRSDK_Core.so> <output> <language> <page>...\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto init = Bind<decltype(&ZvOCRSDK_Init)>(library, "ZvOCRSDK_Init");
  auto uninit = Bind<decltype(&ZvOCRSDK_UnInit)>(library, "ZvOCRSDK_UnInit");
  auto add = Bind<decltype(&ZvOCRSDK_AddFileToRecognizeList)>(library, "ZvOCRSDK_AddFileToRecognizeList");
  auto progress = Bind<decltype(&ZvOCRSDK_RegProgressBarCallBack)>(library, "ZvOCRSDK_RegProgressBarCallBack");
  auto convert = Bind<decltype(&ZvOCRSDK_ConvertToFile)>(library, "ZvOCRSDK_ConvertToFile");
  auto cancel = Bind<decltype(&ZvOCRSDK_CancelProcess)>(library, "ZvOCRSDK_CancelProcess");
  if (!init || !uninit || !add || !progress || !convert || !cancel || init() != 0) return 1;
  for (int i = 4; i < argc; ++i) add(argv[i]);
  progress(&OnProgress);

  std::atomic<bool> done{false};
  Clock::time_point cancelledAt;
  std::thread canceller;
  if (cancelAfterMs >= 0) {
    canceller = std::thread([&] {
      while (!g_started && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfterMs));
      cancelledAt = Clock::now();
      cancel();
    });
  }
  const int result = convert(argv[2], argv[3]);
  const Clock::time_point returnedAt = Clock::now();
  done = true;
  if (canceller.joinable()) {
    canceller.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - cancelledAt);
    std::printf("cancel: the conversion returned %d, %lld ms after CancelProcess\n", result,
                static_cast<long long>(took.count()));
  }
  uninit();
  dlclose(library);
  if (cancelAfterMs >= 0) return 0;
  if (result != 0) std::fprintf(stderr, "conversion failed: %d\n", result);
  return result == 0 ? 0 : 1;
}
