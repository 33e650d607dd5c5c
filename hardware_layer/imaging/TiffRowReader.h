// Rows of one page of a TIFF file, decoded a band of whole strips (or tiles) at a time through
// libtiff's RGBA interface, which handles every photometric kind and orientation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "imaging/RowReader.h"
#include "support/MappedAllocator.h"

namespace fenrowe {

class TiffRowReader : public RowReader {
 public:
  // Null with `error` set when the page cannot be found or declares sizes that are refused.
  static std::unique_ptr<TiffRowReader> Open(const std::string& path, int page, std::string& error);
  ~TiffRowReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  std::size_t HeldBytes() const override;

 private:
  TiffRowReader(const ImageSize& size, std::string path);
  bool Begin(int page, std::string& error);
  bool ReadBand();
  static int OnMessage(TIFF*, void* reader, const char* module, const char* format, va_list arguments);

  std::string m_path;
  std::string m_message;  // libtiff's last error
  TIFF* m_tiff = nullptr;
  TIFFRGBAImage m_image{};
  bool m_begun = false;
  std::size_t m_stripBytes = 0;
  int m_bandRows = 0;
  int m_bandStart = 0;  // first row of the band held
  int m_bandHeight = 0;
  int m_next = 0;
  std::vector<uint32_t, MappedAllocator<uint32_t>> m_band;
};

}  // namespace fenrowe
