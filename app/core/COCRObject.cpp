/*
 * Keeps the single OCR object behind a mutex: made on first request, then detached under the lock
 * and destroyed outside it, which uninitialises and unloads the engine.
 */
#include "COCRObject.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_instanceLock;
COCRObject* g_pInstance = nullptr;

}  // namespace

COCRObject::~COCRObject() {
  UnInit();
  GetDllLoader().Unload();
}

COCRObject* COCRObject::GetInstance() {
  std::lock_guard lock(g_instanceLock);
  if (g_pInstance == nullptr) g_pInstance = new COCRObject;
  return g_pInstance;
}

void COCRObject::DeleteInstance() {
  COCRObject* instance = nullptr;
  {
    std::lock_guard lock(g_instanceLock);
    instance = std::exchange(g_pInstance, nullptr);
  }
  delete instance;
}
