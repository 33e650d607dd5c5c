/*
 * Finds the running program's file through /proc/self/exe, and the file holding a given address
 * through dladdr.
 */
#include "ModulePath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace module_path {

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink writes no terminator and reports truncation only by filling the buffer, so a full
  // buffer counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
    return {};
  }
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string PathOfAddress(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  // realpath resolves links and relative parts. When it fails, the name dladdr gave is used as it
  // is.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(info.dli_fname, nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string(info.dli_fname);
}

}  // namespace module_path

std::string GetModuleFolderA() {
  std::string path = module_path::ExecutablePath();
  const std::size_t slash = path.rfind('/');
  // The slash is kept, so "/opt/q/bin/q" gives "/opt/q/bin/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetSelfModuleHandle() {
  // The address of this function lies in the file that holds this code.
  return module_path::PathOfAddress(reinterpret_cast<const void*>(&GetSelfModuleHandle));
}
