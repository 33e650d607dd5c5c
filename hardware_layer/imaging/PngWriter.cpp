/*
 * Writes one page as a PNG. Begin opens the file, sets up libpng and writes the header with the
 * page's size and resolution. WriteRow sends each row in order, and Finish ends the stream and
 * closes the file. Bilevel pages are packed to one bit a pixel before writing.
 */
#include "imaging/PngWriter.h"

#include <cmath>

namespace fenrowe {

// Finish sets m_file to null after closing it, so the file is never closed twice.
PngWriter::~PngWriter() {
  if (m_png) png_destroy_write_struct(&m_png, &m_info);
  if (m_file) std::fclose(m_file);
}

bool PngWriter::Begin(const std::string& path, const PageFormat& format) {
  m_file = std::fopen(path.c_str(), "wbe");
  if (!m_file) return Fail("cannot create " + path);
  m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  m_info = m_png ? png_create_info_struct(m_png) : nullptr;
  if (!m_info) return Fail("PNG encoder not available");
  m_bilevel = format.bilevel;
  m_width = format.width;
  m_packed.assign((static_cast<std::size_t>(format.width) + 7) / 8, 0);
  return WriteHeader(format) || Fail("PNG encoder refused the page " + path);
}

bool PngWriter::WriteHeader(const PageFormat& format) {
  // libpng reports errors by jumping to the last setjmp, so each method that writes sets its own.
  if (setjmp(png_jmpbuf(m_png))) return false;
  png_init_io(m_png, m_file);
  png_set_compression_level(m_png, 3);  // fast: a scanner must keep pace with its feeder
  const int colorType = format.color ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(m_png, m_info, static_cast<png_uint_32>(format.width), static_cast<png_uint_32>(format.height),
               m_bilevel ? 1 : 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // 300 dpi / 0.0254 = 11811.02, stored as 11811 pixels per metre.
  const auto perMetre = static_cast<png_uint_32>(std::lround(format.dpi / 0.0254));
  png_set_pHYs(m_png, m_info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(m_png, m_info);
  return true;
}

bool PngWriter::WriteRow(const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(m_png))) return Fail("PNG encoder failed");
  if (!m_bilevel) {
    png_write_row(m_png, row);
    return true;
  }
  // Any nonzero input byte sets its bit, most significant bit first. A width of 10 gives 2 packed
  // bytes, and x = 9 sets 0x40 in the second byte.
  std::fill(m_packed.begin(), m_packed.end(), 0);
  for (int x = 0; x < m_width; ++x) {
    if (row[x]) m_packed[x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
  }
  png_write_row(m_png, m_packed.data());
  return true;
}

bool PngWriter::Finish() {
  if (setjmp(png_jmpbuf(m_png))) return Fail("PNG encoder failed");
  png_write_end(m_png, m_info);
  const bool closed = std::fclose(m_file) == 0;
  m_file = nullptr;
  return closed || Fail("cannot write the PNG file");
}

}  // namespace fenrowe
