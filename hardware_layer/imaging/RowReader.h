// A page image read row by row from its top, so that a page need not be held whole in memory.
// A reader belongs to one thread. Rows are 8-bit RGB, Width() * 3 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fenrowe {

struct ImageSize {
  int width = 0;
  int height = 0;
  double dpiX = 0;  // 0 = not known
  double dpiY = 0;
};

class RowReader {
 public:
  explicit RowReader(const ImageSize& size) : m_size(size) {}
  virtual ~RowReader() = default;
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  const ImageSize& Size() const { return m_size; }
  // Fills `rgb` with the next row; false with Error() set when the file turns out damaged or the
  // decoder runs out of its memory. Reading past the last row is an error.
  virtual bool ReadRow(std::uint8_t* rgb) = 0;
  // Starts again at the first row without decoding anew; false when this reader cannot.
  virtual bool Rewind() { return false; }
  // Memory the reader holds while it reads, beyond a few rows: what the page budget must allow.
  virtual std::size_t HeldBytes() const { return 0; }
  const std::string& Error() const { return m_error; }
  // What the decoder warned of on the rows read so far (a file cut short, for one); empty if nothing.
  const std::string& Warning() const { return m_warning; }

 protected:
  bool Fail(const std::string& error) {
    m_error = error;
    return false;
  }
  void Warn(const std::string& warning) {
    if (m_warning.empty()) m_warning = warning;
  }
  ImageSize m_size;

 private:
  std::string m_error;
  std::string m_warning;
};

}  // namespace fenrowe
