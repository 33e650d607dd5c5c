#include "imaging/PdfRowReader.h"

#include <algorithm>
#include <vector>

#include "imaging/ImageReader.h"
#include "imaging/PdfHelperPool.h"
#include "imaging/PdfPageChannel.h"

namespace fenrowe {

namespace channel = pdf_page_channel;

PdfRowReader::PdfRowReader(std::string path, int page)
    : RowReader({}), m_path(std::move(path)), m_pageIndex(page), m_pool(PdfHelperPool::Shared()) {}

std::unique_ptr<PdfRowReader> PdfRowReader::Open(const std::string& path, int pageIndex, int dpi,
                                                 std::string& error) {
  std::unique_ptr<PdfRowReader> reader(new PdfRowReader(path, pageIndex));
  std::string notStarted;
  reader->m_helper = reader->m_pool->Take(notStarted);
  if (!reader->m_helper) {
    error = notStarted + " to render " + channel::PageName(path, pageIndex);
    return nullptr;
  }
  if (!reader->m_helper->Ask(path, pageIndex, dpi)) {
    error = reader->Failure();
    return nullptr;
  }
  if (!reader->ReadHeader(dpi, error)) return nullptr;
  return reader;
}

PdfRowReader::~PdfRowReader() {
  if (m_helper && m_renderedWhole && ReadRest()) m_pool->Give(std::move(m_helper));
}

bool PdfRowReader::ReadRest() {
  std::vector<std::uint8_t> rows(std::size_t{1} << 20);
  std::size_t rest = static_cast<std::size_t>(m_size.height - m_next) * static_cast<std::size_t>(m_size.width) * 3;
  for (std::size_t part = 0; rest > 0; rest -= part) {
    part = std::min(rest, rows.size());
    if (!m_helper->Receive(rows.data(), part)) return false;
  }
  return true;
}

bool PdfRowReader::ReadHeader(int dpi, std::string& error) {
  channel::Header header;
  if (!m_helper->Receive(&header, sizeof header)) {
    error = Failure();
    return false;
  }
  std::string told(std::min(header.errorBytes, channel::kMaxErrorBytes), '\0');
  if (header.errorBytes > told.size() || (!told.empty() && !m_helper->Receive(told.data(), told.size()))) {
    error = Failure();
    return false;
  }
  if (header.width <= 0 || header.height <= 0) {
    // The page did not open: the helper waits for the next.
    m_pool->Give(std::move(m_helper));
    error = told.empty() ? "cannot render " + channel::PageName(m_path, m_pageIndex) : told;
    return false;
  }
  if (!ImageReader::SizeAllowed(header.width, header.height)) {
    error = "cannot render " + channel::PageName(m_path, m_pageIndex);
    return false;
  }
  m_size = {header.width, header.height, static_cast<double>(dpi), static_cast<double>(dpi)};
  m_heldBytes = static_cast<std::size_t>(header.heldBytes);
  m_renderedWhole = header.renderedWhole == 1;
  return true;
}

std::string PdfRowReader::Failure() {
  std::string failure = m_helper->Failure(channel::PageName(m_path, m_pageIndex));
  m_helper.reset();
  return failure;
}

bool PdfRowReader::ReadRow(std::uint8_t* rgb) {
  if (m_next >= m_size.height) return Fail(m_path + ": read past the last row");
  if (!m_helper) return false;  // a row failed before: Error() says why
  if (!m_helper->Receive(rgb, static_cast<std::size_t>(m_size.width) * 3)) return Fail(Failure());
  ++m_next;
  if (m_next == m_size.height) m_pool->Give(std::move(m_helper));
  return true;
}

}  // namespace fenrowe
