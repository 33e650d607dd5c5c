// Renders pages of PDF files with poppler, in fenrowe-pdfpage only (imaging/PdfPageChannel.h):
// a page at once, or a page too large for that in bands of rows. One renderer serves the
// helper's whole run and keeps its bitmap, in the 8-bit RGB the rows are sent in, from page to
// page: a new bitmap for every page would be cleared, copied and faulted in again each time.
// The page's pixel size comes from its rectangle before anything is rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/RowReader.h"

class PDFDoc;
class SplashOutputDev;

namespace fenrowe {

class PdfBandRenderer {
 public:
  PdfBandRenderer();
  ~PdfBandRenderer();
  PdfBandRenderer(const PdfBandRenderer&) = delete;
  PdfBandRenderer& operator=(const PdfBandRenderer&) = delete;

  // False with `error` set when the file cannot be opened.
  bool OpenFile(const std::string& path, std::string& error);
  int PageCount() const;
  // False with `error` set when the page cannot be opened or would be too large at `dpi`.
  bool OpenPage(int page, int dpi, std::string& error);
  // Drops the file; the bitmap stays for the next page.
  void Close();

  const ImageSize& Size() const { return m_size; }
  bool RendersWhole() const { return m_bandRows == m_size.height; }
  std::size_t HeldBytes() const;
  // The rows from `first` on, `Size().width` * 3 bytes each, at most `rows` of them: `rows` is set
  // to how many there are. Null with `error` set when the band cannot be rendered.
  const std::uint8_t* Rows(int first, int& rows, std::string& error);

 private:
  bool RenderBand(int first, std::string& error);

  std::unique_ptr<SplashOutputDev> m_output;
  std::unique_ptr<PDFDoc> m_document;
  std::string m_path;
  int m_pageIndex = 0;
  ImageSize m_size{};
  int m_bandRows = 0;
  int m_bandStart = 0;
  int m_bandHeight = 0;
};

}  // namespace fenrowe
