// Rows of a JPEG file (RGB, grey, CMYK or YCCK), decoded as they are asked for. The header is
// read and its size checked when the reader is made; the decoder's memory is capped.
#pragma once

#include <memory>
#include <string>

#include "imaging/RowReader.h"

namespace fenrowe {

class JpegRowReader : public RowReader {
 public:
  // Null with `error` set when the header cannot be read or declares a size that is refused.
  static std::unique_ptr<JpegRowReader> Open(const std::string& path, std::string& error);
  // The same from a JPEG held in memory, which the caller keeps until the reader is gone;
  // `name` stands for it in errors.
  static std::unique_ptr<JpegRowReader> Open(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                                             std::string& error);
  ~JpegRowReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  std::size_t HeldBytes() const override;
  // The colour components the file stores: 1 grey, 3 colour, 4 CMYK or YCCK.
  int Components() const;

 // libjpeg's state, opaque to callers.
  struct Decoder;

 private:
  JpegRowReader(const ImageSize& size, std::unique_ptr<Decoder> decoder);
  static std::unique_ptr<JpegRowReader> Open(std::unique_ptr<Decoder> decoder, const std::uint8_t* bytes,
                                             std::size_t size, const std::string& name, std::string& error);
  bool Start();

  std::unique_ptr<Decoder> m_decoder;
  std::string m_path;
};

}  // namespace fenrowe
