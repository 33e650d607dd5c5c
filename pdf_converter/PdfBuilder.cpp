#include "PdfBuilder.h"

#include <exception>
#include <optional>

#include <qpdf/QUtil.hh>

#include "ReplacingFile.h"
#include "output/image/PageImageStream.h"
#include "output/image/SheetPdf.h"

namespace {

std::string DocumentId() {
  unsigned char id[16];
  QUtil::initializeWithRandomBytes(id, sizeof id);
  return {reinterpret_cast<const char*>(id), sizeof id};
}

// Each page the size of its image, the image filling it.
std::vector<PdfSheet> SheetsOf(const std::vector<PdfPageImage>& pages) {
  std::vector<PdfSheet> sheets;
  for (const PdfPageImage& page : pages)
    sheets.push_back({page.widthPoints, page.heightPoints, true, 0, 0, page.widthPoints, page.heightPoints});
  return sheets;
}

// The writer writes through the stream it is given and leaves it open, so that every error of
// the writing, flushing, syncing and closing is seen here before the file is renamed into place.
bool WriteDocument(const std::vector<PdfPageImage>& pages, const std::string& outputPath, int jpegQuality) {
  ReplacingFile file(outputPath, ".part");
  if (!file.Open(0666)) return false;
  FileSink sink(file.Stream());
  PageImageStream images(jpegQuality);
  const auto writeImage = [&](PdfWriter& pdf, int number, std::size_t sheet) {
    return images.Write(pdf, number, pages[sheet]);
  };
  if (!WriteSheetPdf(sink, SheetsOf(pages), writeImage, DocumentId())) return false;
  return file.Commit();
}

}  // namespace

int PdfBuilder::Write(const std::vector<std::string>& pages, const std::string& outputPath, int jpegQuality) {
  if (outputPath.empty()) return kPdfBadArgument;
  if (pages.empty()) return kPdfNoPages;
  try {
    std::vector<PdfPageImage> images;
    for (const std::string& path : pages) {
      auto page = ProbePageImage(path);
      if (!page) return kPdfBadPage;
      images.push_back(std::move(*page));
    }
    return WriteDocument(images, outputPath, jpegQuality) ? kPdfOk : kPdfWriteFailed;
  } catch (const std::exception&) {
    return kPdfWriteFailed;
  }
}
