/*
 * Sends a page file to the reader for its format, which is found from the file's first bytes and
 * not from its name. Every public call runs Detect again, so the file is opened and its head read
 * once more each time.
 */
#include "imaging/ImageReader.h"

#include <cstdio>
#include <cstring>

#include <tiffio.h>

#include "imaging/JpegRowReader.h"
#include "imaging/PdfRowReader.h"
#include "imaging/PngRowReader.h"
#include "imaging/TiffRowReader.h"

namespace fenrowe {

namespace {
enum class Format { Unknown, Jpeg, Png, Tiff, Pdf };

// At most eight bytes are read; a file that cannot be opened, or is too short for any signature,
// counts as Unknown.
Format Detect(const std::string& path) {
  unsigned char head[8] = {};
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return Format::Unknown;
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
  if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::Png;
  // Both byte orders are accepted: "II" for little-endian and "MM" for big-endian, each followed
  // by the same magic number in its own order.
  if (got >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) return Format::Tiff;
  if (got >= 5 && std::memcmp(head, "%PDF-", 5) == 0) return Format::Pdf;
  return Format::Unknown;
}
}  // namespace

bool ImageReader::IsPageImage(const std::string& path) { return Detect(path) != Format::Unknown; }

bool ImageReader::IsPdf(const std::string& path) { return Detect(path) == Format::Pdf; }

std::unique_ptr<RowReader> ImageReader::Open(const std::string& path, int page, int pdfDpi, std::string& error) {
  switch (Detect(path)) {
    case Format::Jpeg: return JpegRowReader::Open(path, error);
    case Format::Png: return PngRowReader::Open(path, error);
    case Format::Tiff: return TiffRowReader::Open(path, page, error);
    case Format::Pdf: return PdfRowReader::Open(path, page, pdfDpi, error);
    case Format::Unknown: break;
  }
  // Reached only for Unknown, since every other case returns.
  error = "not a JPEG, PNG, TIFF or PDF file: " + path;
  return nullptr;
}

int ImageReader::PageCount(const std::string& path) {
  switch (Detect(path)) {
    case Format::Jpeg:
    case Format::Png: return 1;
    case Format::Tiff: {
      // TIFFClose runs when the handle leaves scope; a file libtiff cannot open counts as zero
      // pages.
      std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
      return tiff ? static_cast<int>(TIFFNumberOfDirectories(tiff.get())) : 0;
    }
    case Format::Pdf: return PdfRowReader::PageCount(path);
    case Format::Unknown: break;
  }
  return 0;
}

}  // namespace fenrowe
