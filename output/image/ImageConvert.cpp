#include "output/image/ImageConvert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "output/image/JpegWriter.h"

namespace {

// Feeds every row of the page to write; once the page breaks off, the remaining rows are
// white so that the output still has the page's size.
template <typename WriteRow>
PageCopy CopyRows(ImageReader& page, WriteRow&& write) {
  const ImageInfo& info = page.Info();
  std::vector<uint8_t> row(info.RowBytes());
  bool broken = false;
  for (uint32_t y = 0; y < info.height; ++y) {
    if (!broken && !page.ReadRow(row.data())) {
      broken = true;
      std::memset(row.data(), 0xFF, row.size());
    }
    if (!write(row.data())) return PageCopy::Damaged;
  }
  return broken ? PageCopy::Damaged : PageCopy::Complete;
}

bool RowIsGrey(const uint8_t* row, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, row += 3)
    if (row[0] != row[1] || row[0] != row[2]) return false;
  return true;
}

// A sheet of black and white scanned in colour: every pixel grey. Read once to find out, as the
// TIFF's directory must say how many samples a pixel has before its first row; a colour page
// usually shows itself within its first rows.
bool IsColourPageGrey(const std::string& source) {
  auto page = OpenImageReader(source);
  if (!page || page->Info().channels != 3) return false;
  std::vector<uint8_t> row(page->Info().RowBytes());
  for (uint32_t y = 0; y < page->Info().height; ++y)
    if (!page->ReadRow(row.data()) || !RowIsGrey(row.data(), page->Info().width)) return false;
  return true;
}

// The page's rows as one channel; only for a page whose pixels are all grey.
PageCopy AppendGreyPageToTiff(TiffWriter& tiff, ImageReader& page) {
  ImageInfo grey = page.Info();
  grey.channels = 1;
  if (!tiff.BeginPage(grey)) return PageCopy::Unreadable;
  std::vector<uint8_t> greyRow(grey.RowBytes());
  const PageCopy copy = CopyRows(page, [&](const uint8_t* row) {
    for (uint32_t x = 0; x < grey.width; ++x) greyRow[x] = row[std::size_t{x} * 3];
    return tiff.WriteRow(greyRow.data());
  });
  if (!tiff.EndPage()) return PageCopy::Damaged;
  return copy;
}

}  // namespace

PageCopy EncodePageAsJpeg(ImageReader& page, ByteSink& sink, int quality) {
  auto writer = JpegWriter::Start(sink, page.Info(), quality);
  if (!writer) return PageCopy::Unreadable;
  const PageCopy copy = CopyRows(page, [&](const uint8_t* row) { return writer->WriteRow(row); });
  if (!writer->Finish()) return PageCopy::Damaged;
  return copy;
}

PageFile ConvertPageToJpegFile(const std::string& source, const std::string& target, int quality,
                               ReplacingFile::Existing existing, int* error) {
  auto page = OpenImageReader(source);
  if (!page) return PageFile::Unreadable;
  ReplacingFile file(target, ".part", existing);
  const auto notWritten = [&](int cause) {
    if (error != nullptr) *error = cause;
    return PageFile::NotWritten;
  };
  if (!file.Open(0666)) return notWritten(file.Error());
  FileSink sink(file.Stream());
  switch (EncodePageAsJpeg(*page, sink, quality)) {
    case PageCopy::Complete: break;
    case PageCopy::Unreadable: return PageFile::Unreadable;
    case PageCopy::Damaged:
      // A sink that refused bytes is the disk's failure; a page that broke off is the page's.
      if (std::ferror(file.Stream()) != 0) return notWritten(errno != 0 ? errno : EIO);
      return PageFile::Unreadable;
  }
  if (!file.Commit()) return notWritten(file.Error());
  return PageFile::Written;
}

PageCopy AppendPageToTiff(TiffWriter& tiff, const std::string& source) {
  auto page = OpenImageReader(source);
  if (!page) return PageCopy::Unreadable;
  if (IsColourPageGrey(source)) return AppendGreyPageToTiff(tiff, *page);
  if (!tiff.BeginPage(page->Info())) return PageCopy::Unreadable;
  const PageCopy copy = CopyRows(*page, [&](const uint8_t* row) { return tiff.WriteRow(row); });
  if (!tiff.EndPage()) return PageCopy::Damaged;
  return copy;
}
