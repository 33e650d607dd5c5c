// A TIFF file of one or more pages written row by row through libtiff. Strips of about
// 256 KB keep memory flat whatever the page size.
#pragma once

#include <memory>
#include <string>

#include "output/image/ImageInfo.h"
#include "output/image/TiffCodec.h"

// The values are the TIFF compression codes.
enum class TiffCompression { None = COMPRESSION_NONE, Lzw = COMPRESSION_LZW, Jpeg = COMPRESSION_JPEG };

class TiffWriter {
 public:
  // Creates (or truncates) the file; null when it cannot be created. jpegQuality is clamped to
  // 1..100 and only used with JPEG compression.
  static std::unique_ptr<TiffWriter> Create(const std::string& path, TiffCompression compression, int jpegQuality);
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;

  bool BeginPage(const ImageInfo& info);
  bool WriteRow(const uint8_t* row);
  // Ends the page begun last; false when a row or the page's directory was not written.
  bool EndPage();
  // Closes the file; false when something was not written or a page was not ended.
  bool Close();
  int Pages() const { return m_pages; }

 private:
  TiffWriter(TIFF* tiff, TiffCompression compression, int jpegQuality)
      : m_tiff(tiff), m_compression(compression), m_jpegQuality(jpegQuality) {}

  TIFF* m_tiff;
  TiffCompression m_compression;
  int m_jpegQuality;
  uint32_t m_nextRow = 0;
  uint32_t m_pageRows = 0;
  bool m_inPage = false;
  bool m_failed = false;
  int m_pages = 0;
};
