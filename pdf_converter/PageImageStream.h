// Writes the image object of a PDF page: a JPEG file goes into the file as it stands, in pieces
// through one buffer kept for every page, its length known from the file; another image is
// encoded as JPEG on its way to the file, its length written after it. No page is ever held in
// memory whole. One object, one thread.
#pragma once

#include <vector>

#include "PdfPageImage.h"
#include "PdfWriter.h"

class PageImageStream {
 public:
  explicit PageImageStream(int jpegQuality) : m_jpegQuality(jpegQuality) {}

  // Writes the image as object `number`. False when the page cannot be read in full, is no
  // longer the image that was probed, or a write failed; what was written is then incomplete.
  bool Write(PdfWriter& pdf, int number, const PdfPageImage& page);

 private:
  bool CopyJpeg(PdfWriter& pdf, const PdfPageImage& page);
  bool Encode(PdfWriter& pdf, const PdfPageImage& page);

  int m_jpegQuality;
  std::vector<unsigned char> m_buffer;
};
