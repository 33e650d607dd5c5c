// A text-searchable PDF through Tesseract's PDF renderer: each page image with an invisible
// text layer over it; a JPEG page is embedded with its own bytes.
#pragma once

#include <memory>
#include <string>

#include "DocumentWriter.h"

namespace tesseract {
class TessPDFRenderer;
}

class PdfDocument : public DocumentWriter {
 public:
  // path is the partial file; title is the document's; tessdata holds the renderer's font pdf.ttf.
  PdfDocument(std::string path, std::string title, std::string tessdata);
  ~PdfDocument() override;

  bool Begin() override;
  bool AddPage(PageRecognizer& recognizer, int pageNumber) override;
  bool Finish() override;

 private:
  std::string m_path;
  std::string m_title;
  std::string m_tessdata;
  std::unique_ptr<tesseract::TessPDFRenderer> m_renderer;
};
