#include "output/image/ImageConvert.h"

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

}  // namespace

PageCopy EncodePageAsJpeg(ImageReader& page, ByteSink& sink, int quality) {
  auto writer = JpegWriter::Start(sink, page.Info(), quality);
  if (!writer) return PageCopy::Unreadable;
  const PageCopy copy = CopyRows(page, [&](const uint8_t* row) { return writer->WriteRow(row); });
  if (!writer->Finish()) return PageCopy::Damaged;
  return copy;
}

bool ConvertPageToJpegFile(const std::string& source, const std::string& target, int quality) {
  auto page = OpenImageReader(source);
  if (!page) return false;
  std::FILE* file = std::fopen(target.c_str(), "wb");
  if (!file) return false;
  FileSink sink(file);
  const bool complete = EncodePageAsJpeg(*page, sink, quality) == PageCopy::Complete;
  const bool closed = std::fclose(file) == 0;
  if (complete && closed) return true;
  std::remove(target.c_str());
  return false;
}

PageCopy AppendPageToTiff(TiffWriter& tiff, const std::string& source) {
  auto page = OpenImageReader(source);
  if (!page || !tiff.BeginPage(page->Info())) return PageCopy::Unreadable;
  const PageCopy copy = CopyRows(*page, [&](const uint8_t* row) { return tiff.WriteRow(row); });
  if (!tiff.EndPage()) return PageCopy::Damaged;
  return copy;
}
