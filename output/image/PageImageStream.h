// Writes the image object of a PDF page: a JPEG file goes into the file as it stands, in pieces
// through one buffer kept for every page, its length known from the file; another image is
// encoded as JPEG on its way to the file, its length written after it. No page is ever held in
// memory whole. One object, one thread.
#pragma once

#include <vector>

#include "output/image/ImageConvert.h"
#include "output/image/ImageReader.h"
#include "output/image/PdfPageImage.h"
#include "output/image/PdfWriter.h"

class PageImageStream {
 public:
  explicit PageImageStream(int jpegQuality) : m_jpegQuality(jpegQuality) {}

  // Writes the image as object `number`. False when the page cannot be read in full, is no
  // longer the image that was probed, or a write failed; what was written is then incomplete.
  bool Write(PdfWriter& pdf, int number, const PdfPageImage& page);
  // Writes the rows of reader, an image of page's size and components, encoded as JPEG. Damaged
  // when the rows broke off (the rest of the image is white); Unreadable when the reader is not
  // of that size or a write failed.
  PageCopy WriteEncoded(PdfWriter& pdf, int number, const PdfPageImage& page, ImageReader& reader);

 private:
  bool CopyJpeg(PdfWriter& pdf, const PdfPageImage& page);

  int m_jpegQuality;
  std::vector<unsigned char> m_buffer;
};
