// The recognition library (Recognition.h), loaded from beside the engine the first time a
// conversion needs it and kept for the engine's life.
//
// Threads: used with the engine's conversion lock held.
#pragma once

#include "Recognition.h"

class RecognitionLibrary {
 public:
  // Null (and the reason logged) when the library cannot be loaded.
  static RecognitionLibrary* Get();
  // Null while the library has not been loaded.
  static RecognitionLibrary* IfLoaded();

  int Convert(const RecognitionJob& job) const { return m_convert(&job); }
  void ReleasePool() const { m_releasePool(); }

 private:
  RecognitionLibrary(decltype(&ZvOCRRecognition_Convert) convert, decltype(&ZvOCRRecognition_ReleasePool) release)
      : m_convert(convert), m_releasePool(release) {}
  static RecognitionLibrary* Load();

  decltype(&ZvOCRRecognition_Convert) m_convert;
  decltype(&ZvOCRRecognition_ReleasePool) m_releasePool;
};
