#include "COcrLanguages.h"

#include "OCREngineStartup.h"

bool EngineOcrLanguages::IsReady() const { return IsOCREngineReady(); }

int EngineOcrLanguages::GetLanguageCount(int* count) { return GetOCREngine().GetLanguageCount(count); }

int EngineOcrLanguages::GetLanguageName(int index, char16_t* name) {
  return GetOCREngine().GetLanguageName(index, name);
}

COcrLanguages& ProgramOcrLanguages() {
  static EngineOcrLanguages engine;
  return engine;
}
