// A workbook (libxlsxwriter): a sheet a page, named "Page 1", "Page 2", ..., with each non-empty
// text line of the page in one row of column A, top to bottom.
#pragma once

#include <string>

#include "DocumentWriter.h"

struct lxw_workbook;

class XlsxDocument : public DocumentWriter {
 public:
  explicit XlsxDocument(std::string path);
  ~XlsxDocument() override;

  bool Begin() override;
  bool AddPage(PageRecognizer& recognizer, int pageNumber) override;
  bool Finish() override;

 private:
  std::string m_path;
  lxw_workbook* m_workbook = nullptr;
};
