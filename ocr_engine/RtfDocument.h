// Rich text: a plain RTF 1 document, each text line a paragraph, a page break between two pages.
// Text outside printable ASCII is written as \u escapes (UTF-16 code units, a "?" for readers
// without Unicode), so the document itself is 7-bit ASCII whatever the language.
#pragma once

#include <cstdio>
#include <string>

#include "DocumentWriter.h"

class RtfDocument : public DocumentWriter {
 public:
  explicit RtfDocument(std::string path);
  ~RtfDocument() override;

  bool Begin() override;
  bool AddPage(PageRecognizer& recognizer, int pageNumber) override;
  bool Finish() override;

  // The RTF of one page's UTF-8 text: its lines as paragraphs; malformed UTF-8 gives U+FFFD.
  static std::string PageBody(const std::string& text);

 private:
  bool Write(const std::string& text);

  std::string m_path;
  std::FILE* m_file = nullptr;
};
