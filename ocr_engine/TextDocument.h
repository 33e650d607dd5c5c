// Plain text: UTF-8 without a byte-order mark, the pages' texts one after another with a form
// feed between two pages.
#pragma once

#include <cstdio>
#include <string>

#include "DocumentWriter.h"

class TextDocument : public DocumentWriter {
 public:
  explicit TextDocument(std::string path);
  ~TextDocument() override;

  bool Begin() override;
  bool AddPage(PageRecognizer& recognizer, int pageNumber) override;
  bool Finish() override;

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
};
