/*
 * Forwards each OCR query of the destination page to the program's OCR object singleton, and hands
 * out one shared engine port.
 */
#include "COcrLanguages.h"

#include "COCRObject.h"

bool EngineOcrLanguages::IsReady() const { return COCRObject::GetInstance()->m_bInitOK; }

int EngineOcrLanguages::GetLanguageCount(int* count) { return COCRObject::GetInstance()->GetLanguageCount(count); }

int EngineOcrLanguages::GetLanguageName(int index, char16_t* name) {
  return COCRObject::GetInstance()->GetLanguageName(index, name);
}

COcrLanguages& ProgramOcrLanguages() {
  // Built on the first call; every later caller gets this same object.
  static EngineOcrLanguages engine;
  return engine;
}
