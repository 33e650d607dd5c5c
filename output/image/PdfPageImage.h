// One page image of a PDF as the document needs it: its pixel layout, its size on the page,
// and whether its file already is JPEG data that goes into the PDF byte for byte.
#pragma once

#include <optional>
#include <string>

struct PdfPageImage {
  std::string path;
  bool embedAsIs = false;  // a JPEG file: DCTDecode data as it stands
  unsigned width = 0;
  unsigned height = 0;
  int components = 0;  // 1 grey, 3 RGB, 4 CMYK
  bool invertedCmyk = false;
  double widthPoints = 0;
  double heightPoints = 0;
};

// Reads only what describes the page: the JPEG header, or the header of another format's file.
// Empty when the file is not an image that the image module reads.
std::optional<PdfPageImage> ProbePageImage(const std::string& path);
