// Writes one page file row by row, so that a page never has to be held whole in memory.
// The format follows the path's extension: .jpg/.jpeg, .bmp, .png (any case).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fenrowe {

struct PageFormat {
  int width = 0;
  int height = 0;
  bool color = true;     // rows of width * 3 RGB bytes; otherwise width grey bytes
  bool bilevel = false;  // grey rows holding only 0 and 255, stored with one bit a pixel where the format can
  int dpi = 300;
  int quality = 75;  // JPEG only
};

class ImageWriter {
 public:
  virtual ~ImageWriter() = default;

  // Null when the extension names no format this library writes.
  static std::unique_ptr<ImageWriter> ForPath(const std::string& path);

  virtual bool Begin(const std::string& path, const PageFormat& format) = 0;
  virtual bool WriteRow(const std::uint8_t* row) = 0;
  virtual bool Finish() = 0;
  const std::string& Error() const { return m_error; }

 protected:
  bool Fail(const std::string& error) {
    m_error = error;
    return false;
  }

 private:
  std::string m_error;
};

}  // namespace fenrowe
