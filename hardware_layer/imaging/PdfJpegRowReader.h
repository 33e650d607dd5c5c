// Rows of a PDF page that is one JPEG image over the whole page, as a scanned page nearly always
// is: the JPEG's own bytes are decoded row by row at the image's resolution, so a large page is
// neither rendered whole nor decoded again for each band. Other pages are left to PdfRowReader.
#pragma once

#include <memory>
#include <string>

#include "imaging/JpegRowReader.h"
#include "imaging/RowReader.h"

namespace fenrowe {

class PdfJpegRowReader : public RowReader {
 public:
  // Null with `decided` false when the page is not one plain JPEG over the whole page (or the
  // file is not one qpdf reads): render it instead. Null with `decided` true and `error` set
  // when the page cannot be read: its JPEG is damaged or larger than a page may be, or the
  // file's streams inflate past what any page needs. Streams are decoded only that far.
  static std::unique_ptr<PdfJpegRowReader> Open(const std::string& path, int page, bool& decided,
                                                std::string& error);
  ~PdfJpegRowReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  // Decodes the JPEG it holds again from its start, without reading the file anew.
  bool Rewind() override;
  std::size_t HeldBytes() const override;

 private:
  PdfJpegRowReader(const ImageSize& size, std::string bytes, std::string name);
  bool OpenJpeg(std::string& error);

  std::string m_bytes;  // the image's stream as the file stores it, which the decoder reads
  std::string m_name;
  std::unique_ptr<JpegRowReader> m_jpeg;
};

}  // namespace fenrowe
