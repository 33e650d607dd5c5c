/*
 * Encodes rows into a JPEG stream whose bytes pass through a 64 KiB buffer to the ByteSink. Start
 * checks the layout and runs Begin, which hooks the static destination callbacks to this object
 * and starts compression. WriteRow then feeds one row per call, and Finish ends the stream. Once
 * the sink refuses bytes, m_failed is set, later bytes are dropped, and WriteRow and Finish return
 * false.
 */
#include "output/image/JpegWriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

std::unique_ptr<JpegWriter> JpegWriter::Start(ByteSink& sink, const ImageInfo& info, int quality) {
  if ((info.channels != 1 && info.channels != 3) || info.width == 0 || info.height == 0) return nullptr;
  std::unique_ptr<JpegWriter> writer(new JpegWriter(sink));
  if (!writer->Begin(info, quality)) return nullptr;
  return writer;
}

JpegWriter::~JpegWriter() {
  if (m_created) jpeg_destroy_compress(&m_cinfo);
}

bool JpegWriter::Begin(const ImageInfo& info, int quality) {
  m_buffer.resize(kBufferBytes);
  m_cinfo.err = InstallJpegErrorTrap(m_trap);
  if (setjmp(m_trap.jump)) return false;
  jpeg_create_compress(&m_cinfo);
  m_created = true;
  // mgr is Destination's first member, so the callbacks cast cinfo->dest back to the Destination
  // to reach owner.
  m_destination.owner = this;
  m_destination.mgr.init_destination = InitDestination;
  m_destination.mgr.empty_output_buffer = EmptyBuffer;
  m_destination.mgr.term_destination = TermDestination;
  m_cinfo.dest = &m_destination.mgr;
  m_cinfo.image_width = info.width;
  m_cinfo.image_height = info.height;
  m_cinfo.input_components = info.channels;
  m_cinfo.in_color_space = info.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&m_cinfo);
  // Out-of-range quality is pulled in: 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&m_cinfo, std::clamp(quality, 1, 100), TRUE);
  if (info.xDpi > 0 && info.yDpi > 0) {
    m_cinfo.density_unit = 1;
    // A resolution above 65535 is capped, then rounded: 299.72 dpi is stored as 300.
    m_cinfo.X_density = static_cast<UINT16>(std::lround(std::min(info.xDpi, 65535.0)));
    m_cinfo.Y_density = static_cast<UINT16>(std::lround(std::min(info.yDpi, 65535.0)));
  }
  jpeg_start_compress(&m_cinfo, TRUE);
  return true;
}

void JpegWriter::InitDestination(j_compress_ptr cinfo) {
  auto* self = reinterpret_cast<Destination*>(cinfo->dest)->owner;
  cinfo->dest->next_output_byte = self->m_buffer.data();
  cinfo->dest->free_in_buffer = self->m_buffer.size();
}

boolean JpegWriter::EmptyBuffer(j_compress_ptr cinfo) {
  auto* self = reinterpret_cast<Destination*>(cinfo->dest)->owner;
  // libjpeg calls this only when the whole buffer is full; returning TRUE tells it to carry on
  // without suspending.
  self->Flush(self->m_buffer.size());
  InitDestination(cinfo);
  return TRUE;
}

void JpegWriter::TermDestination(j_compress_ptr cinfo) {
  auto* self = reinterpret_cast<Destination*>(cinfo->dest)->owner;
  // Only the filled part goes out: 536 bytes when 65000 of 65536 are still free.
  self->Flush(self->m_buffer.size() - cinfo->dest->free_in_buffer);
}

void JpegWriter::Flush(std::size_t bytes) {
  if (!m_failed && bytes > 0 && !m_sink.Write(m_buffer.data(), bytes)) m_failed = true;
}

bool JpegWriter::WriteRow(const uint8_t* row) {
  if (m_failed || m_finished) return false;
  if (setjmp(m_trap.jump)) {
    m_failed = true;
    return false;
  }
  JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
  jpeg_write_scanlines(&m_cinfo, rows, 1);
  return !m_failed;
}

bool JpegWriter::Finish() {
  // A stream that is short of rows is refused before it is closed, and m_finished makes a second
  // call return false.
  if (m_failed || m_finished || m_cinfo.next_scanline != m_cinfo.image_height) return false;
  m_finished = true;
  if (setjmp(m_trap.jump)) return false;
  jpeg_finish_compress(&m_cinfo);
  return !m_failed;
}
