// Fakes of the destination page's OCR engine and printers.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "COcrLanguages.h"
#include "CPrinterPort.h"

class FakeOcr : public COcrLanguages {
 public:
  FakeOcr(bool bReady, QStringList names) : m_bReady(bReady), m_names(std::move(names)) {}
  bool IsReady() const override { return m_bReady; }
  int GetLanguageCount(int* count) override {
    if (!m_bReady) return -95;
    *count = static_cast<int>(m_names.size());
    return 0;
  }
  int GetLanguageName(int index, char16_t* name) override {
    if (index < 0 || index >= m_names.size()) return -1;
    const std::u16string text = m_names[index].left(OCR_LANGUAGE_NAME_CHARS - 1).toStdU16String();
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = u'\0';
    return 0;
  }

 private:
  bool m_bReady;
  QStringList m_names;
};

class FakePrinters : public CPrinterPort {
 public:
  explicit FakePrinters(QStringList names) : m_names(std::move(names)) {}
  int FillPrinterCombo(QComboBox& combo) override {
    combo.clear();
    for (auto name = m_names.crbegin(); name != m_names.crend(); ++name) combo.addItem(*name);
    combo.setCurrentIndex(-1);
    return static_cast<int>(m_names.size());
  }
  std::u16string GetFirstPrinterName() override {
    return m_names.isEmpty() ? std::u16string() : m_names.first().toStdU16String();
  }
  bool SetPrinterDevMode(const std::u16string& printer, const PrinterOptions& options) override {
    applied.emplace_back(QString::fromStdU16String(printer), options);
    return true;
  }
  std::vector<std::pair<QString, PrinterOptions>> applied;

 private:
  QStringList m_names;
};
