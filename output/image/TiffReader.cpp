/*
 * Reads one TIFF page into 8-bit grey or RGB rows. ReadHeader opens the file, selects the page and
 * records its size and resolution, then ChooseLayout picks either a direct scanline decode or
 * libtiff's RGBA conversion. ReadRow dispatches on that layout, with m_nextRow as the only
 * position. The RGBA path converts a band of rows into m_band and hands them out one at a time,
 * refilling when m_nextRow leaves the band.
 */
#include "output/image/TiffReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr uint32_t kMinBandRows = 16;
// Beside libtiff's own buffer of a strip or tile, so that both stay within a page's cap.
constexpr std::size_t kMaxBandBytes = kMaxPageBufferBytes / 8;

// 118.11 pixels per centimetre gives about 300 dpi; a unit other than inch or centimetre gives 0.
double ToDpi(float resolution, uint16_t unit) {
  if (unit == RESUNIT_CENTIMETER) return resolution * kCentimetresPerInch;
  if (unit == RESUNIT_INCH) return resolution;
  return 0;
}

}  // namespace

std::unique_ptr<TiffReader> TiffReader::Open(const std::string& path, uint16_t page) {
  std::unique_ptr<TiffReader> reader(new TiffReader);
  if (!reader->ReadHeader(path, page)) return nullptr;
  return reader;
}

// End frees what TIFFRGBAImageBegin set up, which refers to m_tiff, so it runs before TIFFClose
// and only after a Begin that succeeded.
TiffReader::~TiffReader() {
  if (m_rgbaStarted) TIFFRGBAImageEnd(&m_rgba);
  if (m_tiff) TIFFClose(m_tiff);
}

bool TiffReader::ReadHeader(const std::string& path, uint16_t page) {
  m_tiff = OpenQuietTiff(path, "r");
  // Directory 0 is current after opening; any other page is selected here, which fails when the
  // file has no such directory.
  if (!m_tiff || (page != 0 && !TIFFSetDirectory(m_tiff, page))) return false;
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height) ||
      width == 0 || height == 0)
    return false;
  m_info.width = width;
  m_info.height = height;
  // A missing tag gives the TIFF default, and m_bits and m_samples must be set before ChooseLayout
  // reads them.
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &m_bits);
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &m_samples);
  float xRes = 0, yRes = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &xRes) && TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &yRes)) {
    m_info.xDpi = ToDpi(xRes, unit);
    m_info.yDpi = ToDpi(yRes, unit);
  }
  m_layout = ChooseLayout();
  m_info.channels = (m_layout == Layout::Grey8 || m_layout == Layout::Bilevel) ? 1 : 3;
  if (m_layout == Layout::Rgba) return StartRgba();
  const tmsize_t scanline = TIFFScanlineSize(m_tiff);
  if (scanline <= 0 || static_cast<std::size_t>(scanline) > kMaxPageBufferBytes ||
      m_info.RowBytes() > kMaxPageBufferBytes)
    return false;
  m_scanline.resize(static_cast<std::size_t>(scanline));
  return true;
}

TiffReader::Layout TiffReader::ChooseLayout() {
  uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  // A missing photometric tag, tiles, separate planes or a page not stored top-left all go to
  // RGBA, because the scanline path reads contiguous strips in file row order.
  if (!TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return Layout::Rgba;
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ORIENTATION, &orientation);
  if (TIFFIsTiled(m_tiff) || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT) return Layout::Rgba;
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && m_bits == 8) {
    // libjpeg inside libtiff converts to RGB, subsampling included.
    TIFFSetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  m_minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
  if (grey && m_samples == 1 && m_bits == 8) return Layout::Grey8;
  if (grey && m_samples == 1 && m_bits == 1) return Layout::Bilevel;
  // Extra samples beyond three, such as alpha, are allowed here and skipped by ReadScanline.
  if (photometric == PHOTOMETRIC_RGB && m_samples >= 3 && m_bits == 8) return Layout::Rgb8;
  if (photometric == PHOTOMETRIC_PALETTE && m_samples == 1 && m_bits == 8 &&
      TIFFGetField(m_tiff, TIFFTAG_COLORMAP, &m_colourMap[0], &m_colourMap[1], &m_colourMap[2]))
    return Layout::Palette;
  return Layout::Rgba;
}

bool TiffReader::StartRgba() {
  char message[1024];
  if (!TIFFRGBAImageOK(m_tiff, message) || !TIFFRGBAImageBegin(&m_rgba, m_tiff, 0, message)) return false;
  m_rgbaStarted = true;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ORIENTATION, &orientation);
  // These orientations store the page's last row first; req_orientation asks libtiff for the rows
  // top-left.
  m_bottomUp = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
               orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
  m_rgba.req_orientation = ORIENTATION_TOPLEFT;
  // A band starts at one strip or tile height, raised to kMinBandRows, held to the image height,
  // then cut to what kMaxBandBytes holds. For example, 8 rows per strip on a 3000-row page gives
  // 16, and 4096 rows per strip gives 3000 before that cut.
  uint32_t unitRows = 0;
  if (TIFFIsTiled(m_tiff)) {
    TIFFGetField(m_tiff, TIFFTAG_TILELENGTH, &unitRows);
  } else {
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ROWSPERSTRIP, &unitRows);
  }
  const std::size_t pixelRowBytes = std::size_t{m_info.width} * sizeof(uint32_t);
  if (pixelRowBytes > kMaxBandBytes) return false;
  const auto fitting = static_cast<uint32_t>(std::min<std::size_t>(kMaxBandBytes / pixelRowBytes, m_info.height));
  m_bandRows = std::min(std::clamp(unitRows, kMinBandRows, m_info.height), fitting);
  m_band.resize(std::size_t{m_info.width} * m_bandRows);
  return true;
}

bool TiffReader::ReadRow(uint8_t* row) {
  if (m_nextRow >= m_info.height) return false;
  const bool ok = m_layout == Layout::Rgba ? ReadRgbaRow(row) : ReadScanline(row);
  if (ok) ++m_nextRow;
  return ok;
}

bool TiffReader::ReadScanline(uint8_t* row) {
  if (TIFFReadScanline(m_tiff, m_scanline.data(), m_nextRow, 0) < 0) return false;
  const uint8_t* in = m_scanline.data();
  const uint32_t width = m_info.width;
  switch (m_layout) {
    case Layout::Grey8:
      for (uint32_t x = 0; x < width; ++x) row[x] = m_minIsWhite ? 255 - in[x] : in[x];
      break;
    case Layout::Bilevel:
      for (uint32_t x = 0; x < width; ++x) {
        // Bits come most significant first, so pixel 10 is bit 5 of byte 1. A set bit is white on
        // MINISBLACK and black on MINISWHITE.
        const bool set = (in[x / 8] >> (7 - x % 8)) & 1;
        row[x] = (set != m_minIsWhite) ? 255 : 0;
      }
      break;
    case Layout::Rgb8:
      // Pixel x starts at x * m_samples, so with four samples the fourth of each pixel is dropped.
      for (uint32_t x = 0; x < width; ++x) std::memcpy(row + std::size_t{x} * 3, in + std::size_t{x} * m_samples, 3);
      break;
    case Layout::Palette:
      for (uint32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) row[std::size_t{x} * 3 + c] = static_cast<uint8_t>(m_colourMap[c][in[x]] >> 8);
      break;
    case Layout::Rgba: return false;
  }
  return true;
}

bool TiffReader::ReadRgbaRow(uint8_t* row) {
  if (m_nextRow >= m_bandStart + m_bandFilled) {
    m_bandStart = m_nextRow;
    // The last band is short: height 100 with 32-row bands and a start of 96 gives 4 rows.
    m_bandFilled = std::min(m_bandRows, m_info.height - m_bandStart);
    // libtiff turns only the rows of the band it is asked for: a bottom-up page's top band is
    // the file's last rows.
    m_rgba.row_offset = static_cast<int>(m_bottomUp ? m_info.height - m_bandStart - m_bandFilled : m_bandStart);
    m_rgba.col_offset = 0;
    // For a bottom-up page of 100 rows, the first 32-row band is read from file row 68; the raster
    // holds width pixels per row.
    if (!TIFFRGBAImageGet(&m_rgba, m_band.data(), m_info.width, m_bandFilled)) return false;
  }
  const uint32_t* in = &m_band[std::size_t{m_nextRow - m_bandStart} * m_info.width];
  for (uint32_t x = 0; x < m_info.width; ++x) {
    row[std::size_t{x} * 3] = static_cast<uint8_t>(TIFFGetR(in[x]));
    row[std::size_t{x} * 3 + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
    row[std::size_t{x} * 3 + 2] = static_cast<uint8_t>(TIFFGetB(in[x]));
  }
  return true;
}
