/*
 * Encodes a page as JPEG through libjpeg, with each libjpeg call wrapped so that its error exit
 * jumps back and becomes a false return. Begin opens the file and starts compression, WriteRow
 * feeds one row at a time, and Finish completes the stream and closes the file.
 */
#include "imaging/JpegWriter.h"

#include <algorithm>

namespace fenrowe {

JpegWriter::JpegWriter() {
  m_info.err = jpeg_std_error(&m_error.manager);
  m_error.manager.error_exit = OnError;
}

JpegWriter::~JpegWriter() {
  if (m_created) jpeg_destroy_compress(&m_info);
  if (m_file) std::fclose(m_file);
}

// The cast holds because manager is the first member of ErrorManager, so libjpeg's err pointer is
// also the address of the whole struct.
void JpegWriter::OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

bool JpegWriter::Begin(const std::string& path, const PageFormat& format) {
  m_file = std::fopen(path.c_str(), "wbe");
  if (!m_file) return Fail("cannot create " + path);
  if (!StartCompress(format)) return Fail("JPEG encoder refused the page " + path);
  return true;
}

bool JpegWriter::StartCompress(const PageFormat& format) {
  // A failure in any call below jumps back here; m_created then tells the destructor whether the
  // libjpeg object exists.
  if (setjmp(m_error.jump)) return false;
  jpeg_create_compress(&m_info);
  m_created = true;
  jpeg_stdio_dest(&m_info, m_file);
  m_info.image_width = static_cast<JDIMENSION>(format.width);
  m_info.image_height = static_cast<JDIMENSION>(format.height);
  m_info.input_components = format.color ? 3 : 1;
  m_info.in_color_space = format.color ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&m_info);
  // Quality outside 1..100 is clamped; TRUE forces baseline quantisation tables.
  jpeg_set_quality(&m_info, std::clamp(format.quality, 1, 100), TRUE);
  m_info.density_unit = 1;
  // With density unit 1, the page's dpi goes into the JFIF header as is.
  m_info.X_density = m_info.Y_density = static_cast<UINT16>(format.dpi);
  m_info.write_JFIF_header = TRUE;
  jpeg_start_compress(&m_info, TRUE);
  return true;
}

bool JpegWriter::WriteRow(const std::uint8_t* row) {
  if (setjmp(m_error.jump)) return Fail("JPEG encoder failed");
  // libjpeg's row type is non-const, so the caller's row is cast; one row goes in per call.
  JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
  jpeg_write_scanlines(&m_info, rows, 1);
  return true;
}

bool JpegWriter::Finish() {
  if (setjmp(m_error.jump)) return Fail("JPEG encoder failed");
  jpeg_finish_compress(&m_info);
  const bool closed = std::fclose(m_file) == 0;
  m_file = nullptr;
  return closed || Fail("cannot write the JPEG file");
}

}  // namespace fenrowe
