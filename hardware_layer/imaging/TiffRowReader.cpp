/*
 * Opens one page (directory) of a TIFF and checks its declared sizes against ImageReader's limits
 * before any decoding. Rows are then read through libtiff's RGBA interface a band at a time: each
 * band is a whole number of strips or tiles, about kBandBytes of RGBA, decoded into m_band when
 * ReadRow reaches its first row. Rows are taken out of the band as RGB. libtiff's errors for this
 * reader are caught by OnMessage into m_message, so that a failed band can name them.
 */
#include "imaging/TiffRowReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "imaging/ImageReader.h"

namespace fenrowe {

namespace {
// Bands smaller than this gain nothing; larger ones only hold more memory.
constexpr std::size_t kBandBytes = 4u << 20;
}  // namespace

// Begin fills in the size; on failure the destructor closes whatever Begin opened.
std::unique_ptr<TiffRowReader> TiffRowReader::Open(const std::string& path, int page, std::string& error) {
  std::unique_ptr<TiffRowReader> reader(new TiffRowReader({}, path));
  if (!reader->Begin(page, error)) return nullptr;
  return reader;
}

TiffRowReader::TiffRowReader(const ImageSize& size, std::string path) : RowReader(size), m_path(std::move(path)) {}

TiffRowReader::~TiffRowReader() {
  if (m_begun) TIFFRGBAImageEnd(&m_image);
  if (m_tiff) TIFFClose(m_tiff);
}

// Only the error handler is given the reader; warnings arrive with null and are dropped. The
// message text is cut at 511 characters.
int TiffRowReader::OnMessage(TIFF*, void* reader, const char* module, const char* format, va_list arguments) {
  if (reader) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    static_cast<TiffRowReader*>(reader)->m_message = std::string(module ? module : "libtiff") + ": " + text;
  }
  return 1;  // handled: nothing goes to the process-wide handler
}

bool TiffRowReader::Begin(int page, std::string& error) {
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(ImageReader::kMaxDecoderBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnMessage, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnMessage, nullptr);
  m_tiff = TIFFOpenExt(m_path.c_str(), "r", options.get());
  // page is counted from 0 but reported from 1.
  if (m_tiff && (page < 0 || !TIFFSetDirectory(m_tiff, static_cast<tdir_t>(page)))) {
    error = "cannot find page " + std::to_string(page + 1) + " of TIFF " + m_path;
    return false;
  }
  uint32_t width = 0, height = 0;
  // This branch is also reached when the file did not open.
  if (!m_tiff || !TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height) || !ImageReader::SizeAllowed(width, height)) {
    error = "cannot read TIFF " + m_path;
    return false;
  }
  m_size.width = static_cast<int>(width);
  m_size.height = static_cast<int>(height);
  // The RGBA interface decodes whole strips or tiles: their declared size is what it holds.
  uint32_t unitRows = 0;
  const bool tiled = TIFFIsTiled(m_tiff);
  const uint64_t unitBytes = tiled ? TIFFTileSize64(m_tiff) : TIFFStripSize64(m_tiff);
  if (tiled) {
    TIFFGetField(m_tiff, TIFFTAG_TILELENGTH, &unitRows);
  } else {
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ROWSPERSTRIP, &unitRows);
  }
  // A missing RowsPerStrip defaults to a huge count, which the clamp brings down to the page
  // height; a missing tile length stays 0 and is raised to 1.
  unitRows = std::clamp<uint32_t>(unitRows, 1, height);
  const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
  if (unitBytes == 0 || unitBytes > ImageReader::kMaxDecoderBytes || rowBytes * unitRows > ImageReader::kMaxDecoderBytes) {
    error = "TIFF " + m_path + " declares strips or tiles too large to decode";
    return false;
  }
  // Width 2480 with one-row strips gives rowBytes 9920, so 4 MiB holds 422 strips and each band is
  // 422 rows.
  const uint64_t units = std::max<uint64_t>(1, kBandBytes / (rowBytes * unitRows));
  m_bandRows = static_cast<int>(std::min<uint64_t>(height, units * unitRows));
  // A page stored from another corner turns only when it is read whole.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ORIENTATION, &orientation);
  if (orientation != ORIENTATION_TOPLEFT) {
    if (rowBytes * height > ImageReader::kMaxDecoderBytes) {
      error = "TIFF " + m_path + " is stored from another corner and too large to turn";
      return false;
    }
    // The whole page goes in one band, so libtiff can reorder it to top-left.
    m_bandRows = static_cast<int>(height);
  }
  m_stripBytes = static_cast<std::size_t>(unitBytes);
  char message[1024] = {};
  if (!TIFFRGBAImageOK(m_tiff, message) || !TIFFRGBAImageBegin(&m_image, m_tiff, 0, message)) {
    error = "cannot decode TIFF " + m_path + ": " + message;
    return false;
  }
  m_begun = true;
  // Asks libtiff to deliver rows top row first, whatever the file's orientation.
  m_image.req_orientation = ORIENTATION_TOPLEFT;
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &yres) &&
      unit != RESUNIT_NONE) {
    // Centimetre resolutions become per inch: 118.11 per cm gives 300 dpi.
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    m_size.dpiX = xres * perInch;
    m_size.dpiY = yres * perInch;
  }
  return true;
}

std::size_t TiffRowReader::HeldBytes() const {
  // The strip buffer plus the RGBA band, at 4 bytes a pixel.
  return m_stripBytes + static_cast<std::size_t>(m_bandRows) * static_cast<std::size_t>(m_size.width) * 4;
}

bool TiffRowReader::ReadBand() {
  m_bandStart = m_next;
  // The last band is cut to the rows that are left.
  m_bandHeight = std::min(m_bandRows, m_size.height - m_next);
  m_band.resize(static_cast<std::size_t>(m_bandHeight) * static_cast<std::size_t>(m_size.width));
  m_image.row_offset = m_bandStart;
  m_image.col_offset = 0;
  if (!TIFFRGBAImageGet(&m_image, m_band.data(), static_cast<uint32_t>(m_size.width),
                        static_cast<uint32_t>(m_bandHeight))) {
    // A zero height makes the next ReadRow decode the same band again.
    m_bandHeight = 0;
    return Fail("cannot decode TIFF " + m_path + (m_message.empty() ? "" : ": " + m_message));
  }
  return true;
}

bool TiffRowReader::ReadRow(std::uint8_t* rgb) {
  if (m_next >= m_size.height) return Fail(m_path + ": read past the last row");
  if (m_next >= m_bandStart + m_bandHeight && !ReadBand()) return false;
  // The row sits m_next - m_bandStart rows into the band. Each pixel's alpha byte is not copied.
  const uint32_t* in = m_band.data() + static_cast<std::size_t>(m_next - m_bandStart) * m_size.width;
  for (int x = 0; x < m_size.width; ++x, rgb += 3) {
    rgb[0] = static_cast<std::uint8_t>(TIFFGetR(in[x]));
    rgb[1] = static_cast<std::uint8_t>(TIFFGetG(in[x]));
    rgb[2] = static_cast<std::uint8_t>(TIFFGetB(in[x]));
  }
  ++m_next;
  return true;
}

}  // namespace fenrowe
