/*
 * Reads a PNG page through libpng with samples brought to 8 bits and alpha composited over white,
 * so rows come out as grey or RGB. A non-interlaced file is decoded one row per ReadRow. An
 * interlaced one needs all its passes, so the first ReadRow decodes the whole image into
 * m_wholeImage, and later rows are copied from it. libpng reports errors by jumping to png_jmpbuf,
 * so each call into it sets that point first.
 */
#include "output/image/PngReader.h"

#include <cstring>

namespace {

constexpr double kInchesPerMetre = 0.0254;

void Silence(png_structp, png_const_charp) {}

}  // namespace

std::unique_ptr<PngReader> PngReader::Open(const std::string& path) {
  std::unique_ptr<PngReader> reader(new PngReader);
  if (!reader->ReadHeader(path)) return nullptr;
  return reader;
}

PngReader::~PngReader() {
  // The info struct is passed only when it was created.
  if (m_png) png_destroy_read_struct(&m_png, m_pngInfo ? &m_pngInfo : nullptr, nullptr);
  if (m_file) std::fclose(m_file);
}

bool PngReader::ReadHeader(const std::string& path) {
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) return false;
  m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Silence);
  if (!m_png) return false;
  m_pngInfo = png_create_info_struct(m_png);
  if (!m_pngInfo) return false;
  if (setjmp(png_jmpbuf(m_png))) return false;
  png_init_io(m_png, m_file);
  png_read_info(m_png, m_pngInfo);

  png_set_expand(m_png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(m_png);
  // More than one pass means an interlaced file.
  m_interlaced = png_set_interlace_handling(m_png) > 1;
  png_read_update_info(m_png, m_pngInfo);

  m_decodedChannels = png_get_channels(m_png, m_pngInfo);
  m_info.width = png_get_image_width(m_png, m_pngInfo);
  m_info.height = png_get_image_height(m_png, m_pngInfo);
  // Decoded channels 1 and 2 are grey without and with alpha, and 3 and 4 are colour; Flatten
  // removes the alpha.
  m_info.channels = m_decodedChannels <= 2 ? 1 : 3;
  png_uint_32 xPpu = 0, yPpu = 0;
  int unit = 0;
  if (png_get_pHYs(m_png, m_pngInfo, &xPpu, &yPpu, &unit) && unit == PNG_RESOLUTION_METER) {
    // 11811 pixels per metre give about 300 dpi.
    m_info.xDpi = xPpu * kInchesPerMetre;
    m_info.yDpi = yPpu * kInchesPerMetre;
  }
  const std::size_t rowBytes = std::size_t{m_info.width} * m_decodedChannels;
  // An interlaced image must be held whole: 8000 RGBA pixels by 10000 rows is 320 MB, over the
  // cap, so it is not opened.
  if (m_info.width == 0 || m_info.height == 0 || (m_interlaced && rowBytes * m_info.height > kMaxPageBufferBytes))
    return false;
  m_decodedRow.resize(rowBytes);
  return true;
}

bool PngReader::ReadDecodedRow(uint8_t* decoded) {
  if (setjmp(png_jmpbuf(m_png))) return false;
  png_read_row(m_png, decoded, nullptr);
  return true;
}

bool PngReader::DecodeInterlaced() {
  const std::size_t rowBytes = m_decodedRow.size();
  m_wholeImage.resize(rowBytes * m_info.height);
  std::vector<png_bytep> rows(m_info.height);
  for (uint32_t y = 0; y < m_info.height; ++y) rows[y] = &m_wholeImage[rowBytes * y];
  if (setjmp(png_jmpbuf(m_png))) return false;
  png_read_image(m_png, rows.data());
  return true;
}

bool PngReader::ReadRow(uint8_t* row) {
  if (m_nextRow >= m_info.height) return false;
  const uint8_t* decoded = m_decodedRow.data();
  if (m_interlaced) {
    if (m_nextRow == 0 && !DecodeInterlaced()) return false;
    decoded = &m_wholeImage[m_decodedRow.size() * m_nextRow];
  } else if (!ReadDecodedRow(m_decodedRow.data())) {
    return false;
  }
  Flatten(decoded, row);
  ++m_nextRow;
  return true;
}

void PngReader::Flatten(const uint8_t* decoded, uint8_t* row) const {
  const int colour = m_info.channels;
  if (m_decodedChannels == colour) {
    std::memcpy(row, decoded, m_info.RowBytes());
    return;
  }
  for (uint32_t x = 0; x < m_info.width; ++x) {
    const uint8_t* p = decoded + std::size_t{x} * m_decodedChannels;
    // Each pixel is blended over white: grey 0 at alpha 128 gives 127, and alpha 0 gives 255.
    const unsigned alpha = p[colour];
    for (int c = 0; c < colour; ++c)
      row[std::size_t{x} * colour + c] = static_cast<uint8_t>((p[c] * alpha + 255u * (255u - alpha)) / 255u);
  }
}
