// The configuration library leaves the process when it is unloaded, also after it converted
// texts on the thread that unloads it and on a thread that has ended: the program unloads it at
// its end, before it unloads the hardware layer whose log it may still hold.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>

#include "Brastel.h"
#include "UIItemCfg.h"

namespace {

const std::string kFolder = std::string(QUILLON_DIST_DIR) + "/Brastel/";
const std::string kLibrary = kFolder + "Brastel.so";

// Fills the UI text table, which converts every caption from UTF-8, and frees the texts.
void FillTextTable(void* library) {
  const auto fill = reinterpret_cast<decltype(&::GetScannerBrastel)>(::dlsym(library, "GetScannerBrastel"));
  ASSERT_NE(fill, nullptr);
  UIItemCfg table[UI_ITEM_SLOT_COUNT] = {};
  EXPECT_EQ(fill(1033, kFolder.c_str(), table, (kFolder + "ScannerBrastel.xml").c_str()), 0);
  for (UIItemCfg& item : table) delete[] item.szText;
}

bool IsLoaded() {
  void* handle = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

TEST(BrastelUnload, TheLibraryLeavesTheProcessAfterConvertingOnAnyThread) {
  void* library = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  FillTextTable(library);
  std::thread([library] { FillTextTable(library); }).join();
  ASSERT_EQ(::dlclose(library), 0);
  EXPECT_FALSE(IsLoaded());
}

}  // namespace
