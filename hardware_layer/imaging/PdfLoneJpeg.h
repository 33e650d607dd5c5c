// Whether a PDF page is one JPEG image over the whole page, as a scanned page nearly always is,
// read by qpdf in fenrowe-pdfpage: such a page is sent as the JPEG's own bytes, which the
// hardware layer decodes row by row at the image's resolution (PdfJpegRowReader), so a large page
// is neither rendered whole nor decoded again for each band. Streams are decoded only as far as
// a lone image needs.
#pragma once

#include <string>

namespace fenrowe {

struct PdfLoneJpeg {
  enum class Found {
    None,     // not one plain JPEG over the whole page (or not a file qpdf reads): render it
    Jpeg,     // the fields below hold it
    Refused,  // `error` says why: its JPEG is larger than a page may be, or the file's streams
              // inflate past what any page needs
  };
  static Found Find(const std::string& path, int page, PdfLoneJpeg& jpeg, std::string& error);

  std::string bytes;  // the image's stream as the file stores it
  int width = 0;
  int height = 0;
  double dpiX = 0;  // its size on the page
  double dpiY = 0;
  int components = 0;  // what its colour space declares: 1 or 3
};

}  // namespace fenrowe
