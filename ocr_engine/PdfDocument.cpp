#include "PdfDocument.h"

#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>

#include <utility>

#include "PageRecognizer.h"

PdfDocument::PdfDocument(std::string path, std::string title, std::string tessdata)
    : m_path(std::move(path)), m_title(std::move(title)), m_tessdata(std::move(tessdata)) {}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::Begin() {
  // The renderer opens "<base>.pdf" itself.
  const std::string base = m_path.substr(0, m_path.size() - std::string(".pdf").size());
  m_renderer = std::make_unique<tesseract::TessPDFRenderer>(base.c_str(), m_tessdata.c_str(), false);
  return m_renderer->happy() && m_renderer->BeginDocument(m_title.c_str());
}

bool PdfDocument::AddPage(PageRecognizer& recognizer, int) { return m_renderer->AddImage(&recognizer.Api()); }

bool PdfDocument::Finish() {
  const bool ended = m_renderer->EndDocument();
  // Destroying the renderer closes the file.
  m_renderer.reset();
  return ended;
}
