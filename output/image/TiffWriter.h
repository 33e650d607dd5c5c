// A TIFF file of one or more pages written row by row through libtiff. Strips of about
// 256 KB keep memory flat whatever the page size. LZW strips are compressed on worker threads
// while the caller reads the page's next rows (a few strips in flight); the file itself is only
// touched from the caller's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/image/ImageInfo.h"
#include "output/image/TiffCodec.h"
#include "output/image/TiffStripEncoder.h"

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
  TiffWriter(TIFF* tiff, TiffCompression compression, int jpegQuality);
  bool WriteScanline(const uint8_t* row);
  bool QueueRow(const uint8_t* row);
  bool WriteOldestStrip();
  bool WriteQueuedStrips();

  TIFF* m_tiff;
  TiffCompression m_compression;
  int m_jpegQuality;
  uint32_t m_nextRow = 0;
  uint32_t m_pageRows = 0;
  bool m_inPage = false;
  bool m_failed = false;
  int m_pages = 0;

  std::unique_ptr<TiffStripEncoder> m_encoder;  // LZW only
  std::vector<uint8_t> m_strip;                 // the rows of the strip being filled
  std::vector<uint8_t> m_compressed;
  std::size_t m_rowBytes = 0;
  std::size_t m_stripBytes = 0;
  uint32_t m_nextStrip = 0;
};
