// Rows of a PNG file. libpng's simple reader, which composes transparency on white and reads
// interlaced files, decodes the whole image at the first row: the reader holds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/RowReader.h"
#include "support/MappedAllocator.h"

namespace fenrowe {

class PngRowReader : public RowReader {
 public:
  // Null with `error` set when the header cannot be read or declares a size that is refused.
  static std::unique_ptr<PngRowReader> Open(const std::string& path, std::string& error);

  bool ReadRow(std::uint8_t* rgb) override;
  bool Rewind() override;
  std::size_t HeldBytes() const override;

 private:
  PngRowReader(const ImageSize& size, std::string path) : RowReader(size), m_path(std::move(path)) {}
  bool Decode();

  std::string m_path;
  std::vector<std::uint8_t, MappedAllocator<std::uint8_t>> m_pixels;
  int m_next = 0;
};

}  // namespace fenrowe
