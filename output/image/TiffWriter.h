// A TIFF file of one or more pages written row by row through libtiff. Strips of about
// 256 KB keep memory flat whatever the page size. LZW strips are compressed on worker threads
// while the caller reads the page's next rows (a few strips in flight); the file itself is only
// touched from the caller's thread. The file is written under a temporary name beside its path
// and takes the path only when Close finds every page written and on the disk: a full disk, a
// crash or a kill never leave a part of it under the path, and a symlink at the path is replaced,
// never written through.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/image/ImageInfo.h"
#include "output/image/TiffCodec.h"
#include "output/image/TiffStripEncoder.h"
#include "platform/core/ReplacingFile.h"

// The values are the TIFF compression codes.
enum class TiffCompression { None = COMPRESSION_NONE, Lzw = COMPRESSION_LZW, Jpeg = COMPRESSION_JPEG };

class TiffWriter {
 public:
  // Creates the temporary file beside path; null when it cannot be created or its header not
  // written (errno tells why).
  // jpegQuality is clamped to 1..100 and only used with JPEG compression. existing says whether
  // Close replaces a file at path or fails on it.
  static std::unique_ptr<TiffWriter> Create(const std::string& path, TiffCompression compression, int jpegQuality,
                                            ReplacingFile::Existing existing = ReplacingFile::Existing::kReplace);
  // Removes the temporary file unless Close put it in place.
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;

  bool BeginPage(const ImageInfo& info);
  bool WriteRow(const uint8_t* row);
  // Ends the page begun last; false when a row or the page's directory was not written.
  bool EndPage();
  // Closes the file and moves it to its path; false, with nothing at the path changed, when
  // something was not written, a page was not ended, no page was written or the disk did not
  // take it all. A second call answers as the first.
  bool Close();
  int Pages() const { return m_pages; }
  // The errno of the first write that failed on the disk (a row, a page's directory or a step
  // of Close), 0 when none did.
  int Error() const { return m_error; }

 private:
  TiffWriter(std::unique_ptr<ReplacingFile> file, TIFF* tiff, TiffCompression compression, int jpegQuality);
  bool WriteScanline(const uint8_t* row);
  void NoteWriteError();
  bool QueueRow(const uint8_t* row);
  bool WriteOldestStrip();
  bool WriteQueuedStrips();

  std::unique_ptr<ReplacingFile> m_file;
  TIFF* m_tiff;
  TiffCompression m_compression;
  int m_jpegQuality;
  uint32_t m_nextRow = 0;
  uint32_t m_pageRows = 0;
  bool m_inPage = false;
  bool m_failed = false;
  int m_pages = 0;
  int m_error = 0;

  std::unique_ptr<TiffStripEncoder> m_encoder;  // LZW only
  std::vector<uint8_t> m_strip;                 // the rows of the strip being filled
  std::vector<uint8_t> m_compressed;
  std::size_t m_rowBytes = 0;
  std::size_t m_stripBytes = 0;
  uint32_t m_nextStrip = 0;
};
