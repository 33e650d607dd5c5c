// What the destination page needs of the OCR engine: whether it is ready, and its languages.
// The engine that start-up loads is behind EngineOcrLanguages; tests put their own in place.
//
// Threads: UI thread only.
#pragma once

#include "ZvOCRSDK.h"

class COcrLanguages {
 public:
  virtual ~COcrLanguages() = default;
  // The engine was loaded and initialised.
  virtual bool IsReady() const = 0;
  // 0 on success; the engine's code, or -95 when the function is missing.
  virtual int GetLanguageCount(int* count) = 0;
  // name: a buffer of OCR_LANGUAGE_NAME_CHARS units.
  virtual int GetLanguageName(int index, char16_t* name) = 0;
};

// The engine of the program's OCR object.
class EngineOcrLanguages : public COcrLanguages {
 public:
  bool IsReady() const override;
  int GetLanguageCount(int* count) override;
  int GetLanguageName(int index, char16_t* name) override;
};

// The program's one engine port, for the settings window's destination page.
COcrLanguages& ProgramOcrLanguages();
