#include "imaging/PdfBandReader.h"

#include <algorithm>
#include <cmath>

#include "imaging/ImageReader.h"
#include "imaging/PdfPageChannel.h"

namespace fenrowe {

namespace {
constexpr double kPointsPerInch = 72;
// Every band renders the page's content again, and poppler draws a page's images whole for each
// band: a page that fits this is rendered at once, larger pages in bands of the second size.
constexpr std::size_t kWholePageBytes = 80u << 20;
constexpr std::size_t kBandBytes = 16u << 20;

// The size poppler gives a page rendered whole: its crop box, turned by the page's rotation,
// rounded to whole pixels.
bool PagePixels(const poppler::page& page, int dpi, long long& width, long long& height) {
  const poppler::rectf box = page.page_rect(poppler::crop_box);
  const auto orientation = page.orientation();
  const bool turned = orientation == poppler::page::landscape || orientation == poppler::page::seascape;
  const double w = turned ? box.height() : box.width();
  const double h = turned ? box.width() : box.height();
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 || w > 1e7 || h > 1e7) return false;
  width = static_cast<long long>(w * dpi / kPointsPerInch + 0.5);
  height = static_cast<long long>(h * dpi / kPointsPerInch + 0.5);
  return true;
}
}  // namespace

std::unique_ptr<PdfBandReader> PdfBandReader::Open(const std::string& path, int pageIndex, int dpi, std::string& error) {
  std::unique_ptr<PdfBandReader> reader(new PdfBandReader({}, path));
  reader->m_document.reset(poppler::document::load_from_file(path));
  const auto& document = reader->m_document;
  if (!document || document->is_locked() || pageIndex < 0 || pageIndex >= document->pages()) {
    error = "cannot open " + pdf_page_channel::PageName(path, pageIndex);
    return nullptr;
  }
  reader->m_page.reset(document->create_page(pageIndex));
  long long width = 0, height = 0;
  if (!reader->m_page || !PagePixels(*reader->m_page, dpi, width, height) || !ImageReader::SizeAllowed(width, height)) {
    error = "cannot render " + pdf_page_channel::PageName(path, pageIndex);
    return nullptr;
  }
  reader->m_pageIndex = pageIndex;
  reader->m_size = {static_cast<int>(width), static_cast<int>(height), static_cast<double>(dpi),
                    static_cast<double>(dpi)};
  const bool whole = static_cast<std::size_t>(width * height * 4) <= kWholePageBytes;
  reader->m_bandRows = whole ? static_cast<int>(height)
                             : static_cast<int>(std::clamp<long long>(kBandBytes / (width * 4), 1, height));
  poppler::page_renderer& renderer = reader->m_renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_argb32);
  return reader;
}

PdfBandReader::~PdfBandReader() = default;

std::size_t PdfBandReader::HeldBytes() const {
  // poppler draws the band in a bitmap of its own and hands out a copy.
  return 2 * static_cast<std::size_t>(m_bandRows) * static_cast<std::size_t>(m_size.width) * 4;
}

bool PdfBandReader::RenderBand() {
  m_bandStart = m_next;
  m_bandHeight = std::min(m_bandRows, m_size.height - m_next);
  m_band = poppler::image();
  const double dpi = m_size.dpiX;
  m_band = m_renderer.render_page(m_page.get(), dpi, dpi, 0, m_bandStart, m_size.width, m_bandHeight);
  if (!m_band.is_valid() || m_band.width() < m_size.width || m_band.height() < m_bandHeight) {
    m_bandHeight = 0;
    return Fail("cannot render " + pdf_page_channel::PageName(m_path, m_pageIndex));
  }
  return true;
}

bool PdfBandReader::ReadRow(std::uint8_t* rgb) {
  if (m_next >= m_size.height) return Fail(m_path + ": read past the last row");
  if (m_next >= m_bandStart + m_bandHeight && !RenderBand()) return false;
  // ARGB32 is stored as B, G, R, A bytes on little-endian machines.
  const auto* in = reinterpret_cast<const std::uint8_t*>(m_band.const_data()) +
                   static_cast<std::size_t>(m_next - m_bandStart) * m_band.bytes_per_row();
  for (int x = 0; x < m_size.width; ++x, rgb += 3, in += 4) {
    rgb[0] = in[2];
    rgb[1] = in[1];
    rgb[2] = in[0];
  }
  ++m_next;
  return true;
}

}  // namespace fenrowe
