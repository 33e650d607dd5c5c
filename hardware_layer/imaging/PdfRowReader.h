// Pages of PDF files, read through a fenrowe-pdfpage helper taken from PdfHelperPool
// (imaging/PdfPageChannel.h): the helper parses the file, and either sends the page's JPEG, when
// the page is one JPEG over the whole page (read here by PdfJpegRowReader), or renders the page
// at the given resolution and sends its rows (read here by this reader). Whatever the file
// declares (an image of gigabytes, a content nested millions deep, millions of objects) is held
// there, under limits of memory and processor time, never in this process: a page the helper
// cannot read within them is a page that cannot be read. A helper that sent its whole answer
// goes back to the pool, as does one whose page was rendered at once and left unread (a scan
// area short of the page): the rest is read out first. One that failed, or would render more
// bands for rows nobody reads, is stopped with the reader and waited for.
#pragma once

#include <memory>
#include <string>

#include "imaging/PdfPageChannel.h"
#include "imaging/RowReader.h"

namespace fenrowe {

class PdfHelperPool;
class PdfPageHelper;

class PdfRowReader : public RowReader {
 public:
  // Null with `error` set when the page cannot be opened or would be too large at `dpi`.
  static std::unique_ptr<RowReader> Open(const std::string& path, int page, int dpi, std::string& error);
  // The file's number of pages; 0 when it cannot be opened as a PDF.
  static int PageCount(const std::string& path);
  ~PdfRowReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  // What the helper holds: pages in flight take their turn by it, as when they were rendered here.
  std::size_t HeldBytes() const override { return m_heldBytes; }

 private:
  PdfRowReader(std::string path, int page);
  // Sends the request and reads the answer's header and error text: false with `error` set when
  // the helper failed or could not read the page.
  bool Ask(pdf_page_channel::Ask ask, int dpi, pdf_page_channel::Header& header, std::string& error);
  // The page's JPEG; null with `error` empty when the page is to be rendered instead.
  std::unique_ptr<RowReader> TakeJpeg(const pdf_page_channel::Header& header, std::string& error);
  bool TakeRows(const pdf_page_channel::Header& header, int dpi, std::string& error);
  std::string Failure();
  // Reads out the rows left of a page rendered at once; false when the helper sent no more.
  bool ReadRest();

  std::string m_path;
  int m_pageIndex = 0;
  std::shared_ptr<PdfHelperPool> m_pool;
  std::unique_ptr<PdfPageHelper> m_helper;
  std::size_t m_heldBytes = 0;
  bool m_renderedWhole = false;
  int m_next = 0;
};

}  // namespace fenrowe
