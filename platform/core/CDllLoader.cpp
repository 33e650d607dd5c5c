/*
 * Holds one module handle and a name-to-address cache, both under m_mutex. Load opens the library
 * outside the lock, then swaps the handle in. LoadOnce and Reload wrap Load with the m_bLoaded
 * flag. The cache is emptied whenever the module is released.
 */
#include "platform/core/CDllLoader.h"

#include "DynamicLibrary.h"

#include <cstdio>

CDllLoader::~CDllLoader() { Unload(); }

bool CDllLoader::Load(const std::string& path) {
  std::string error;
  // The system loader runs without the lock held, so FindProc callers are not blocked by a slow
  // load.
  void* module = dynlib::Open(path, &error);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strLastError = error;
  if (module != nullptr && module == m_hModule) {
    // The same library again: keep one reference, so that one unload frees it.
    dynlib::Close(module);
    return true;
  }
  // Addresses of a module that is replaced must never be handed out again.
  UnloadLocked();
  m_hModule = module;
  if (module == nullptr) {
    std::fputs("LoadLibrary failed\n", stdout);
    std::fflush(stdout);
    return false;
  }
  return true;
}

bool CDllLoader::LoadOnce(const std::string& path) {
  if (m_bLoaded) {
    return true;
  }
  m_bLoaded = Load(path);
  return m_bLoaded;
}

bool CDllLoader::Reload(const std::string& path) {
  if (m_bLoaded) {
    Unload();
    m_bLoaded = false;
  }
  m_bLoaded = Load(path);
  return m_bLoaded;
}

bool CDllLoader::Unload() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return UnloadLocked();
}

bool CDllLoader::UnloadLocked() {
  // The cache is cleared before the close, even if the close is then refused.
  m_mapProc.clear();
  if (m_hModule == nullptr) {
    return true;
  }
  if (!dynlib::Close(m_hModule)) {
    return false;
  }
  m_hModule = nullptr;
  return true;
}

bool CDllLoader::HoldsModule() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_hModule != nullptr;
}

std::string CDllLoader::GetLastErrorText() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strLastError;
}

void* CDllLoader::FindProc(const char* name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_hModule == nullptr || name == nullptr) {
    return nullptr;
  }
  // Only found addresses are cached, so a missing export is looked up again on every call.
  if (const auto found = m_mapProc.find(name); found != m_mapProc.end()) {
    return found->second;
  }
  void* address = dynlib::FindSymbol(m_hModule, name);
  if (address != nullptr) {
    m_mapProc.emplace(name, address);
  }
  return address;
}
