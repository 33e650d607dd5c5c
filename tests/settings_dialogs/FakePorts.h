// A fake of the destination page's OCR engine.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "COcrLanguages.h"

class FakeOcr : public COcrLanguages {
 public:
  // Returns a fixed list of names. When it is not ready, only the count call fails.
  FakeOcr(bool bReady, QStringList names) : m_bReady(bReady), m_names(std::move(names)) {}
  bool IsReady() const override { return m_bReady; }
  int GetLanguageCount(int* count) override {
    // This code reports an engine that is not ready; *count is left untouched.
    if (!m_bReady) return -95;
    *count = static_cast<int>(m_names.size());
    return 0;
  }
  int GetLanguageName(int index, char16_t* name) override {
    if (index < 0 || index >= m_names.size()) return -1;
    // Cut to OCR_LANGUAGE_NAME_CHARS - 1 UTF-16 units, so the terminator written after the copy
    // still fits a buffer of that many units.
    const std::u16string text = m_names[index].left(OCR_LANGUAGE_NAME_CHARS - 1).toStdU16String();
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = u'\0';
    return 0;
  }

 private:
  bool m_bReady;
  QStringList m_names;
};
