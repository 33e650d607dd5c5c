// JPEG page files through libjpeg-turbo; bilevel pages are stored as grey.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "imaging/ImageWriter.h"

namespace fenrowe {

class JpegWriter : public ImageWriter {
 public:
  JpegWriter();
  ~JpegWriter() override;

  bool Begin(const std::string& path, const PageFormat& format) override;
  bool WriteRow(const std::uint8_t* row) override;
  bool Finish() override;

 private:
  static void OnError(j_common_ptr info);
  bool StartCompress(const PageFormat& format);

  // The jpeg_error_mgr comes first so that the err pointer libjpeg passes to OnError can be cast
  // to the whole struct.
  struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
  };

  jpeg_compress_struct m_info{};
  ErrorManager m_error{};
  std::FILE* m_file = nullptr;
  // Set once jpeg_create_compress has run, so the destructor destroys only what was made.
  bool m_created = false;
};

}  // namespace fenrowe
