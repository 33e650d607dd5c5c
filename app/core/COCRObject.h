// The program's one way to the OCR engine: the engine binding, and whether start-up (or the
// event panel's settings button) loaded and initialised the engine.
//
// Lifetime: one instance, made on first use, deleted by DeleteInstance at program end, which
// shuts the engine down and unloads it. Nothing may convert once DeleteInstance has begun.
// Threads: GetInstance and the ready flag are safe from any thread; see ZvOCRHelper for the
// wrappers.
#pragma once

#include <atomic>

#include "ZvOCRHelper.h"

class COCRObject : public ZvOCRHelper {
 public:
  ~COCRObject() override;

  static COCRObject* GetInstance();
  static void DeleteInstance();

  // True exactly when the engine's Init gave 0 after its last load.
  std::atomic<bool> m_bInitOK{false};

 private:
  COCRObject() = default;
};
