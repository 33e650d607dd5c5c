// A JPEG stream encoded row by row through libjpeg into a ByteSink.
#pragma once

#include <memory>
#include <vector>

#include "output/image/ByteSink.h"
#include "output/image/ImageInfo.h"
#include "output/image/JpegCodec.h"

class JpegWriter {
 public:
  // quality is clamped to 1..100. Null when the layout is not grey or RGB.
  static std::unique_ptr<JpegWriter> Start(ByteSink& sink, const ImageInfo& info, int quality);
  ~JpegWriter();
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;

  bool WriteRow(const uint8_t* row);
  // Ends the stream; true when every row was written and the sink took every byte.
  bool Finish();

 private:
  struct Destination {
    jpeg_destination_mgr mgr;
    JpegWriter* owner;
  };

  explicit JpegWriter(ByteSink& sink) : m_sink(sink) {}
  bool Begin(const ImageInfo& info, int quality);
  static void InitDestination(j_compress_ptr cinfo);
  static boolean EmptyBuffer(j_compress_ptr cinfo);
  static void TermDestination(j_compress_ptr cinfo);
  void Flush(std::size_t bytes);

  ByteSink& m_sink;
  jpeg_compress_struct m_cinfo{};
  JpegErrorTrap m_trap{};
  Destination m_destination{};
  std::vector<uint8_t> m_buffer;
  bool m_created = false;
  bool m_failed = false;
  bool m_finished = false;
};
