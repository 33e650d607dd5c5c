/*
 * Reads one PDF page through a helper taken from the shared PdfHelperPool. The helper either sends
 * the page's JPEG, which is handed to PdfJpegRowReader, or sends rendered rows, which ReadRow
 * takes one at a time. A helper goes back to the pool only once its answer is read to the end; one
 * left in the middle of an answer is dropped with reset, which stops it.
 */
#include "imaging/PdfRowReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/ImageReader.h"
#include "imaging/PdfHelperPool.h"
#include "imaging/PdfJpegRowReader.h"

namespace fenrowe {

namespace channel = pdf_page_channel;

namespace {
// The answer each request may get besides Failed.
bool Answers(channel::Ask ask, channel::Answer answer) {
  switch (ask) {
    // Only a Page request may be answered with a JPEG.
    case channel::Ask::Page: return answer == channel::Answer::Rows || answer == channel::Answer::Jpeg;
    case channel::Ask::RenderedPage: return answer == channel::Answer::Rows;
    case channel::Ask::PageCount: return answer == channel::Answer::PageCount;
  }
  return false;
}

// Rejects NaN, infinities, zero, negative and absurdly large resolutions from the header.
bool PlausibleDpi(double dpi) { return std::isfinite(dpi) && dpi > 0 && dpi < 1e6; }
}  // namespace

PdfRowReader::PdfRowReader(std::string path, int page)
    : RowReader({}), m_path(std::move(path)), m_pageIndex(page), m_pool(PdfHelperPool::Shared()) {}

std::unique_ptr<RowReader> PdfRowReader::Open(const std::string& path, int pageIndex, int dpi, std::string& error) {
  std::unique_ptr<PdfRowReader> reader(new PdfRowReader(path, pageIndex));
  channel::Header header;
  if (!reader->Ask(channel::Ask::Page, dpi, header, error)) return nullptr;
  if (header.answer == channel::Answer::Jpeg) {
    std::unique_ptr<RowReader> jpeg = reader->TakeJpeg(header, error);
    // A null reader with an empty error means the JPEG's components differ from its colour space.
    // TakeJpeg has already given the helper back, so the second Ask takes one again.
    if (jpeg || !error.empty()) return jpeg;
    if (!reader->Ask(channel::Ask::RenderedPage, dpi, header, error)) return nullptr;
  }
  if (!reader->TakeRows(header, dpi, error)) return nullptr;
  return reader;
}

int PdfRowReader::PageCount(const std::string& path) {
  PdfRowReader reader(path, 0);
  channel::Header header;
  std::string error;
  if (!reader.Ask(channel::Ask::PageCount, 0, header, error)) return 0;
  // On failure Ask has already given back or dropped the helper.
  reader.m_pool->Give(std::move(reader.m_helper));
  return std::max(header.pages, 0);
}

PdfRowReader::~PdfRowReader() {
  // Only a page rendered whole has its remaining rows already made, so reading them off is cheap;
  // a banded page, or a failed read, drops the helper instead.
  if (m_helper && m_renderedWhole && ReadRest()) m_pool->Give(std::move(m_helper));
}

bool PdfRowReader::ReadRest() {
  std::vector<std::uint8_t> rows(std::size_t{1} << 20);
  // For a page 1000 pixels wide with 1400 rows and 400 read, that is 3,000,000 bytes, taken in
  // parts of 1 MiB, 1 MiB and 902,848.
  std::size_t rest = static_cast<std::size_t>(m_size.height - m_next) * static_cast<std::size_t>(m_size.width) * 3;
  for (std::size_t part = 0; rest > 0; rest -= part) {
    part = std::min(rest, rows.size());
    if (!m_helper->Receive(rows.data(), part)) return false;
  }
  return true;
}

bool PdfRowReader::Ask(channel::Ask ask, int dpi, channel::Header& header, std::string& error) {
  if (!m_helper) {
    std::string notStarted;
    m_helper = m_pool->Take(notStarted);
    if (!m_helper) {
      error = notStarted + " to read " + channel::PageName(m_path, m_pageIndex);
      return false;
    }
  }
  if (!m_helper->Ask(m_path, m_pageIndex, dpi, ask) || !m_helper->Receive(&header, sizeof header)) {
    error = Failure();
    return false;
  }
  // An error text longer than kMaxErrorBytes cannot be skipped, so it counts as a failure:
  // errorBytes 9000 gives a buffer of 8192 and then fails.
  std::string told(std::min(header.errorBytes, channel::kMaxErrorBytes), '\0');
  if (header.errorBytes > told.size() || (!told.empty() && !m_helper->Receive(told.data(), told.size()))) {
    error = Failure();
    return false;
  }
  if (header.answer == channel::Answer::Failed) {
    // The file did not open: the helper waits for the next request.
    m_pool->Give(std::move(m_helper));
    error = told.empty() ? "cannot render " + channel::PageName(m_path, m_pageIndex) : told;
    return false;
  }
  if (!Answers(ask, header.answer)) {
    // What follows this answer is unknown, so the helper cannot be reused.
    m_helper.reset();
    error = "cannot render " + channel::PageName(m_path, m_pageIndex) + ": its helper answered out of turn";
    return false;
  }
  return true;
}

std::unique_ptr<RowReader> PdfRowReader::TakeJpeg(const channel::Header& header, std::string& error) {
  const std::string name = channel::PageName(m_path, m_pageIndex);
  // Checked before the buffer is allocated, so a header cannot make it exceed the decoder's limit;
  // the helper is dropped because its JPEG bytes are still unread.
  if (!ImageReader::SizeAllowed(header.width, header.height) || header.jpegBytes == 0 ||
      header.jpegBytes > ImageReader::kMaxDecoderBytes || !PlausibleDpi(header.dpiX) || !PlausibleDpi(header.dpiY)) {
    m_helper.reset();
    error = name + ": unsupported image size";
    return nullptr;
  }
  std::string bytes(static_cast<std::size_t>(header.jpegBytes), '\0');
  if (!m_helper->Receive(bytes.data(), bytes.size())) {
    error = Failure();
    return nullptr;
  }
  // Given back before decoding, so a JPEG that fails to decode still leaves the helper reusable.
  m_pool->Give(std::move(m_helper));
  const ImageSize size{header.width, header.height, header.dpiX, header.dpiY};
  return PdfJpegRowReader::Open(size, std::move(bytes), header.components, name, error);
}

bool PdfRowReader::TakeRows(const channel::Header& header, int dpi, std::string& error) {
  if (!ImageReader::SizeAllowed(header.width, header.height)) {
    m_helper.reset();
    error = "cannot render " + channel::PageName(m_path, m_pageIndex);
    return false;
  }
  // The resolution is the one requested, not one from the header.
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
  // Checked first, so reading past the end fails even after the helper was given back.
  if (m_next >= m_size.height) return Fail(m_path + ": read past the last row");
  if (!m_helper) return false;  // a row failed before: Error() says why
  if (!m_helper->Receive(rgb, static_cast<std::size_t>(m_size.width) * 3)) return Fail(Failure());
  ++m_next;
  // After the last row the helper is given back, leaving the destructor nothing to read.
  if (m_next == m_size.height) m_pool->Give(std::move(m_helper));
  return true;
}

}  // namespace fenrowe
