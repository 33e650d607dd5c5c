// Rows of a PDF page that is one JPEG image over the whole page, from the JPEG's bytes that
// fenrowe-pdfpage found in the file (imaging/PdfLoneJpeg.h): they are decoded row by row at the
// image's resolution, and again from the start when the page is read twice.
#pragma once

#include <memory>
#include <string>

#include "imaging/JpegRowReader.h"
#include "imaging/RowReader.h"

namespace fenrowe {

class PdfJpegRowReader : public RowReader {
 public:
  // Null with `error` set when the JPEG is damaged or does not match `size`, the image's size
  // as its page declares it. Null with `error` empty when its colours are not the `components`
  // its colour space declares: converting them is poppler's, the page is to be rendered.
  static std::unique_ptr<PdfJpegRowReader> Open(const ImageSize& size, std::string bytes, int components,
                                                std::string name, std::string& error);
  ~PdfJpegRowReader() override;

  bool ReadRow(std::uint8_t* rgb) override;
  // Decodes the JPEG it holds again from its start, without asking for it anew.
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
