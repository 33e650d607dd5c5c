// Supplies the image data of the PDF's pages while qpdf writes the file, so that only the
// page being written is ever in memory: JPEG files are copied as they stand, other images are
// encoded as JPEG on the way.
#pragma once

#include <map>
#include <memory>

#include <qpdf/QPDFObjectHandle.hh>

#include "PdfPageImage.h"

class PageStreamProvider : public QPDFObjectHandle::StreamDataProvider {
 public:
  explicit PageStreamProvider(int jpegQuality) : m_jpegQuality(jpegQuality) {}

  void Add(QPDFObjGen stream, const PdfPageImage& page) { m_pages[stream] = page; }
  // Throws std::runtime_error when a page cannot be read in full; the write then fails.
  void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override;

 private:
  void CopyFile(const PdfPageImage& page, Pipeline& pipeline);
  void Encode(const PdfPageImage& page, Pipeline& pipeline) const;

  int m_jpegQuality;
  std::map<QPDFObjGen, PdfPageImage> m_pages;
  std::unique_ptr<unsigned char[]> m_buffer;
  std::size_t m_bufferSize = 0;
};
