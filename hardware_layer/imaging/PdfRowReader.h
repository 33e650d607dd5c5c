// Rows of one page of a PDF file at the given resolution, rendered by fenrowe-pdfpage, a process
// of the reader's own (imaging/PdfPageChannel.h). Whatever the page declares (an image of
// gigabytes, a content nested millions deep) is held there, under limits of memory and processor
// time, never in this process: a page the helper cannot render within them is a page that
// cannot be read. The helper stops with its reader and is waited for.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "imaging/RowReader.h"

namespace fenrowe {

class PdfRowReader : public RowReader {
 public:
  // Null with `error` set when the page cannot be opened or would be too large at `dpi`.
  static std::unique_ptr<PdfRowReader> Open(const std::string& path, int page, int dpi, std::string& error);
  ~PdfRowReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  // What the helper holds: pages in flight take their turn by it, as when they were rendered here.
  std::size_t HeldBytes() const override { return m_heldBytes; }

 private:
  PdfRowReader(std::string path, int page) : RowReader({}), m_path(std::move(path)), m_pageIndex(page) {}
  bool Start(int dpi, std::string& error);
  bool ReadHeader(int dpi, std::string& error);
  // Fills `data` from the helper, waiting at most as long as it may stay silent.
  bool Receive(void* data, std::size_t size);
  // Why the helper sent no more, once it ended (or was stopped for its silence).
  std::string Failure();
  void StopHelper();

  std::string m_path;
  int m_pageIndex = 0;
  pid_t m_helper = -1;
  int m_rows = -1;
  bool m_silent = false;
  std::size_t m_heldBytes = 0;
  int m_next = 0;
};

}  // namespace fenrowe
