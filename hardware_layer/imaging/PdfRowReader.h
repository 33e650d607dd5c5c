// Rows of one page of a PDF file at the given resolution, rendered by a fenrowe-pdfpage helper
// taken from PdfHelperPool (imaging/PdfPageChannel.h). Whatever the page declares (an image of
// gigabytes, a content nested millions deep) is held there, under limits of memory and processor
// time, never in this process: a page the helper cannot render within them is a page that
// cannot be read. A helper that sent its whole page goes back to the pool, as does one whose
// page was rendered at once and left unread (a scan area short of the page): the rest is read
// out first. One that failed, or would render more bands for rows nobody reads, is stopped with
// the reader and waited for.
#pragma once

#include <memory>
#include <string>

#include "imaging/RowReader.h"

namespace fenrowe {

class PdfHelperPool;
class PdfPageHelper;

class PdfRowReader : public RowReader {
 public:
  // Null with `error` set when the page cannot be opened or would be too large at `dpi`.
  static std::unique_ptr<PdfRowReader> Open(const std::string& path, int page, int dpi, std::string& error);
  ~PdfRowReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  // What the helper holds: pages in flight take their turn by it, as when they were rendered here.
  std::size_t HeldBytes() const override { return m_heldBytes; }

 private:
  PdfRowReader(std::string path, int page);
  bool ReadHeader(int dpi, std::string& error);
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
