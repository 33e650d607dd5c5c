#include "DynamicLibrary.h"

#include <dlfcn.h>

namespace dynlib {

void* Open(const std::string& path, std::string* error) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && error != nullptr) {
    const char* message = ::dlerror();
    *error = message != nullptr ? message : path + ": cannot be loaded";
  }
  return handle;
}

void* FindSymbol(void* handle, const char* name) {
  if (handle == nullptr || name == nullptr) {
    return nullptr;
  }
  return ::dlsym(handle, name);
}

bool Close(void* handle) { return handle == nullptr || ::dlclose(handle) == 0; }

}  // namespace dynlib
