// The output documents of a conversion. A writer writes one document to the partial file it is
// given; the conversion hands it the recognised pages in list order, one call at a time (from
// any slot thread), and then calls Finish once. A writer that returned false is not called again
// except for its destruction; the partial file is then discarded by the caller.
#pragma once

#include <memory>
#include <string>

#include "DocumentFormat.h"

class PageRecognizer;

class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  virtual bool Begin() = 0;
  // The page of number pageNumber (1, 2, ...) recognised by recognizer.
  virtual bool AddPage(PageRecognizer& recognizer, int pageNumber) = 0;
  // Completes the document and closes the partial file.
  virtual bool Finish() = 0;
};

// title is the document's (the PDF's title); tessdata is where the PDF renderer finds its font.
std::unique_ptr<DocumentWriter> MakeDocumentWriter(DocumentFormat format, const std::string& partialPath,
                                                   const std::string& title, const std::string& tessdata);
