/*
 * Decodes a JPEG page through libjpeg in two stages. Open reads only the header and fixes the
 * output layout; the first ReadRow starts decompression, so probing a file decodes no image data.
 * Each decoding call sets its own jump point, because the error trap may only jump back into a
 * frame that is still running. Four-component files are decoded as CMYK and turned into RGB one
 * row at a time.
 */
#include "output/image/JpegReader.h"

namespace {

double DensityToDpi(unsigned unit, unsigned density) {
  if (unit == 1) return density;
  // Dots per centimetre: 118 gives 299.72 dpi.
  if (unit == 2) return density * 2.54;
  return 0;  // unit 0 states only the aspect ratio
}

}  // namespace

std::unique_ptr<JpegReader> JpegReader::Open(const std::string& path) {
  std::unique_ptr<JpegReader> reader(new JpegReader);
  if (!reader->ReadHeader(path)) return nullptr;
  return reader;
}

JpegReader::~JpegReader() {
  if (m_created) jpeg_destroy_decompress(&m_cinfo);
  if (m_file) std::fclose(m_file);
}

bool JpegReader::ReadHeader(const std::string& path) {
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) return false;
  m_cinfo.err = InstallJpegErrorTrap(m_trap);
  if (setjmp(m_trap.jump)) return false;
  jpeg_create_decompress(&m_cinfo);
  // Set only once the struct exists, so the destructor never destroys one that was never created.
  m_created = true;
  // A progressive file holds its whole image as coefficients; past the cap libjpeg fails
  // instead of allocating what the header declares.
  m_cinfo.mem->max_memory_to_use = static_cast<long>(kMaxPageBufferBytes);
  jpeg_stdio_src(&m_cinfo, m_file);
  jpeg_read_header(&m_cinfo, TRUE);

  m_storedComponents = m_cinfo.num_components;
  m_adobeMarker = m_cinfo.saw_Adobe_marker;
  const bool grey = m_cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = m_cinfo.jpeg_color_space == JCS_CMYK || m_cinfo.jpeg_color_space == JCS_YCCK;
  // YCCK is requested as CMYK, so both reach ReadCmykRowAsRgb, and their channels stay 3.
  m_cinfo.out_color_space = grey ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
  m_info.width = m_cinfo.image_width;
  m_info.height = m_cinfo.image_height;
  m_info.channels = grey ? 1 : 3;
  if (m_cinfo.saw_JFIF_marker) {
    m_info.xDpi = DensityToDpi(m_cinfo.density_unit, m_cinfo.X_density);
    m_info.yDpi = DensityToDpi(m_cinfo.density_unit, m_cinfo.Y_density);
  }
  return m_info.width > 0 && m_info.height > 0;
}

bool JpegReader::StartDecompress() {
  if (setjmp(m_trap.jump)) return false;
  jpeg_start_decompress(&m_cinfo);
  m_started = true;
  // A non-empty m_cmykRow is what sends every later row through the conversion.
  if (m_cinfo.out_color_space == JCS_CMYK) m_cmykRow.resize(std::size_t{m_info.width} * 4);
  return true;
}

bool JpegReader::ReadRow(uint8_t* row) {
  if (!m_started && !StartDecompress()) return false;
  if (m_cinfo.output_scanline >= m_cinfo.output_height) return false;
  if (!m_cmykRow.empty()) return ReadCmykRowAsRgb(row);
  if (setjmp(m_trap.jump)) return false;
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(&m_cinfo, rows, 1) == 1;
}

bool JpegReader::ReadCmykRowAsRgb(uint8_t* row) {
  if (setjmp(m_trap.jump)) return false;
  JSAMPROW rows[1] = {m_cmykRow.data()};
  if (jpeg_read_scanlines(&m_cinfo, rows, 1) != 1) return false;
  for (uint32_t x = 0; x < m_info.width; ++x) {
    const uint8_t* p = &m_cmykRow[std::size_t{x} * 4];
    // Adobe files store 255 for no ink; libjpeg's own CMYK stores 0 for no ink.
    const unsigned k = m_adobeMarker ? p[3] : 255u - p[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = m_adobeMarker ? p[c] : 255u - p[c];
      // ink and k are both values where 255 means white, so their product over 255 darkens: ink
      // 200 with k 128 gives 100.
      row[std::size_t{x} * 3 + c] = static_cast<uint8_t>(ink * k / 255);
    }
  }
  return true;
}
