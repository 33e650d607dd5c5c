// Rows of one page of a PDF file, rendered by poppler a band of rows at a time at the given
// resolution. The page's pixel size comes from its rectangle before anything is rendered.
// Poppler holds whatever a page declares, so only fenrowe-pdfpage renders with it, in a process
// of its own with bounded memory and time; the hardware layer reads the rows through PdfRowReader.
#pragma once

#include <memory>
#include <string>

#include <poppler-document.h>
#include <poppler-page.h>
#include <poppler-page-renderer.h>

#include "imaging/RowReader.h"

namespace fenrowe {

class PdfBandReader : public RowReader {
 public:
  // Null with `error` set when the page cannot be opened or would be too large at `dpi`.
  static std::unique_ptr<PdfBandReader> Open(const std::string& path, int page, int dpi, std::string& error);
  ~PdfBandReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  std::size_t HeldBytes() const override;
  bool RendersWhole() const { return m_bandRows == m_size.height; }

 private:
  PdfBandReader(const ImageSize& size, std::string path) : RowReader(size), m_path(std::move(path)) {}
  bool RenderBand();

  std::string m_path;
  int m_pageIndex = 0;
  std::unique_ptr<poppler::document> m_document;
  std::unique_ptr<poppler::page> m_page;
  poppler::page_renderer m_renderer;
  poppler::image m_band;
  int m_bandRows = 0;
  int m_bandStart = 0;
  int m_bandHeight = 0;
  int m_next = 0;
};

}  // namespace fenrowe
