#include "imaging/PdfBandRenderer.h"

#include <algorithm>
#include <cmath>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include "imaging/ImageReader.h"
#include "imaging/PdfPageChannel.h"

namespace fenrowe {

namespace channel = pdf_page_channel;

namespace {
constexpr double kPointsPerInch = 72;
// The bitmap holds 3 bytes of colour and 1 of coverage a pixel.
constexpr std::size_t kBitmapPixelBytes = 4;

// The size poppler gives a page rendered whole: its crop box, turned by the page's rotation,
// rounded to whole pixels.
bool PagePixels(PDFDoc& document, int page, int dpi, long long& width, long long& height) {
  const bool turned = document.getPageRotate(page) % 180 != 0;
  const double w = turned ? document.getPageCropHeight(page) : document.getPageCropWidth(page);
  const double h = turned ? document.getPageCropWidth(page) : document.getPageCropHeight(page);
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 || w > 1e7 || h > 1e7) return false;
  width = static_cast<long long>(w * dpi / kPointsPerInch + 0.5);
  height = static_cast<long long>(h * dpi / kPointsPerInch + 0.5);
  return true;
}

// What poppler has to say of a damaged file is no news to anyone: the page is rendered or not.
void Quiet(ErrorCategory, Goffset, const char*) {}
}  // namespace

PdfBandRenderer::PdfBandRenderer() {
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  setErrorCallback(Quiet);
  SplashColor paper = {255, 255, 255};
  // Rows padded to single bytes, so that a band's rows lie one after the other as they are sent.
  m_output = std::make_unique<SplashOutputDev>(splashModeRGB8, 1, false, paper);
  m_output->setFontAntialias(true);
  m_output->setVectorAntialias(true);
  m_output->setFreeTypeHinting(false, false);
}

PdfBandRenderer::~PdfBandRenderer() = default;

bool PdfBandRenderer::OpenFile(const std::string& path, std::string& error) {
  Close();
  m_path = path;
  m_document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
  // A file that needs a password does not open either.
  if (!m_document->isOk()) {
    m_document.reset();
    error = "cannot open PDF " + path;
    return false;
  }
  m_output->startDoc(m_document.get());
  return true;
}

int PdfBandRenderer::PageCount() const { return m_document ? m_document->getNumPages() : 0; }

bool PdfBandRenderer::OpenPage(int pageIndex, int dpi, std::string& error) {
  m_pageIndex = pageIndex;
  if (!m_document || pageIndex < 0 || pageIndex >= m_document->getNumPages()) {
    error = "cannot open " + channel::PageName(m_path, pageIndex);
    return false;
  }
  long long width = 0, height = 0;
  if (!m_document->getPage(pageIndex + 1) || !PagePixels(*m_document, pageIndex + 1, dpi, width, height) ||
      !ImageReader::SizeAllowed(width, height)) {
    error = "cannot render " + channel::PageName(m_path, pageIndex);
    return false;
  }
  m_size = {static_cast<int>(width), static_cast<int>(height), static_cast<double>(dpi), static_cast<double>(dpi)};
  m_bandRows = static_cast<int>(
      std::clamp<long long>(static_cast<long long>(channel::kMaxBandBytes / (width * kBitmapPixelBytes)), 1, height));
  m_bandStart = m_bandHeight = 0;
  return true;
}

void PdfBandRenderer::Close() {
  m_document.reset();
  m_size = {};
  m_bandRows = m_bandStart = m_bandHeight = 0;
}

std::size_t PdfBandRenderer::HeldBytes() const {
  return static_cast<std::size_t>(m_bandRows) * static_cast<std::size_t>(m_size.width) * kBitmapPixelBytes;
}

bool PdfBandRenderer::RenderBand(int first, std::string& error) {
  // Every band is as high as the first, the last one reaching back over rows already sent, so
  // that the bitmap keeps its size.
  m_bandStart = std::max(0, std::min(first, m_size.height - m_bandRows));
  m_bandHeight = 0;
  const double dpi = m_size.dpiX;
  m_document->displayPageSlice(m_output.get(), m_pageIndex + 1, dpi, dpi, 0, false, true, false, 0, m_bandStart,
                               m_size.width, m_bandRows);
  const SplashBitmap* bitmap = m_output->getBitmap();
  if (!bitmap || bitmap->getWidth() < m_size.width || bitmap->getHeight() < m_bandRows ||
      bitmap->getRowSize() != m_size.width * 3) {
    error = "cannot render " + channel::PageName(m_path, m_pageIndex);
    return false;
  }
  m_bandHeight = m_bandRows;
  return true;
}

const std::uint8_t* PdfBandRenderer::Rows(int first, int& rows, std::string& error) {
  if (first < 0 || first >= m_size.height) {
    error = m_path + ": read past the last row";
    return nullptr;
  }
  if ((first < m_bandStart || first >= m_bandStart + m_bandHeight) && !RenderBand(first, error)) return nullptr;
  rows = std::min(rows, m_bandStart + m_bandHeight - first);
  const SplashBitmap* bitmap = m_output->getBitmap();
  return bitmap->getDataPtr() + static_cast<std::size_t>(first - m_bandStart) * static_cast<std::size_t>(bitmap->getRowSize());
}

}  // namespace fenrowe
