// One fenrowe-pdfpage process (imaging/PdfPageChannel.h) and the pipes to it. The helper ends
// with the thread that started it, so only a thread that lasts as long as the helper may be
// used (PdfHelperPool's own); after that, one thread at a time asks it for pages and reads them.
// A helper that is dropped is stopped and waited for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "imaging/PdfPageChannel.h"

namespace fenrowe {

class PdfPageHelper {
 public:
  // Null with `error` set when the helper cannot be started.
  static std::unique_ptr<PdfPageHelper> Start(std::string& error);
  ~PdfPageHelper();
  PdfPageHelper(const PdfPageHelper&) = delete;
  PdfPageHelper& operator=(const PdfPageHelper&) = delete;

  // Asks for a page at `dpi` (or the file's page count); false when the helper cannot take the
  // request.
  bool Ask(const std::string& path, int page, int dpi, pdf_page_channel::Ask ask);
  // Fills `data` from the helper, waiting at most as long as it may stay silent.
  bool Receive(void* data, std::size_t size);
  // Why the page named `page` got no more, once the helper ended (or was stopped for its silence).
  std::string Failure(const std::string& page);
  // The helper ended on its own while it waited for a page.
  bool HasEnded();
  int PagesAsked() const { return m_pagesAsked; }

 private:
  PdfPageHelper() = default;
  // Reads what the helper sent so far into the buffer; false when it sent no more.
  bool Fill();
  // Waits for the helper to end; true when it broke a limit.
  bool WaitForEnd();
  void Stop();

  pid_t m_pid = -1;
  int m_requests = -1;
  int m_rows = -1;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_buffered = 0;
  std::size_t m_taken = 0;
  int m_pagesAsked = 0;
  bool m_silent = false;
};

}  // namespace fenrowe
