#include "PdfBuilder.h"

#include <cstdio>
#include <exception>
#include <optional>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QUtil.hh>

#include "PageImageStream.h"
#include "PdfWriter.h"
#include "ReplacingFile.h"

namespace {

// The objects of one page: the page, its drawing and its image.
struct PageObjects {
  int page = 0;
  int contents = 0;
  int image = 0;
};

std::string Reference(int number) { return std::to_string(number) + " 0 R"; }

std::string Real(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string real = text;
  real.erase(real.find_last_not_of('0') + 1);
  if (real.back() == '.') real.pop_back();
  return real;
}

std::string Deflate(const std::string& text) {
  Pl_Buffer compressed("page contents");
  Pl_Flate flate("page contents", &compressed, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  flate.finish();
  const auto buffer = compressed.getBufferSharedPointer();
  return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

void WritePageTree(PdfWriter& pdf, int number, const std::vector<PageObjects>& objects) {
  std::string kids;
  for (const PageObjects& page : objects) kids += Reference(page.page) + " ";
  pdf.BeginObject(number);
  pdf.Write("<< /Count " + std::to_string(objects.size()) + " /Kids [ " + kids + "] /Type /Pages >>");
  pdf.EndObject();
}

void WritePage(PdfWriter& pdf, int tree, const PageObjects& objects, const PdfPageImage& page) {
  pdf.BeginObject(objects.page);
  pdf.Write("<< /Contents " + Reference(objects.contents) + " /MediaBox [ 0 0 " + Real(page.widthPoints) + " " +
            Real(page.heightPoints) + " ] /Parent " + Reference(tree) + " /Resources << /XObject << /Im0 " +
            Reference(objects.image) + " >> >> /Type /Page >>");
  pdf.EndObject();
}

// The page's drawing: its image filling it.
void WriteContents(PdfWriter& pdf, int number, const PdfPageImage& page) {
  char content[128];
  std::snprintf(content, sizeof content, "q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q", page.widthPoints, page.heightPoints);
  const std::string data = Deflate(content);
  pdf.BeginObject(number);
  pdf.Write("<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>");
  pdf.BeginStream();
  pdf.Write(data);
  pdf.EndStream();
  pdf.EndObject();
}

std::string DocumentId() {
  unsigned char id[16];
  QUtil::initializeWithRandomBytes(id, sizeof id);
  return {reinterpret_cast<const char*>(id), sizeof id};
}

bool WriteBody(PdfWriter& pdf, const std::vector<PdfPageImage>& pages, int jpegQuality) {
  const int catalog = pdf.NewObject();
  const int tree = pdf.NewObject();
  std::vector<PageObjects> objects(pages.size());
  for (PageObjects& page : objects) page.page = pdf.NewObject();
  for (PageObjects& page : objects) page.contents = pdf.NewObject(), page.image = pdf.NewObject();

  pdf.BeginObject(catalog);
  pdf.Write("<< /Pages " + Reference(tree) + " /Type /Catalog >>");
  pdf.EndObject();
  WritePageTree(pdf, tree, objects);
  for (std::size_t i = 0; i < pages.size(); ++i) WritePage(pdf, tree, objects[i], pages[i]);
  PageImageStream images(jpegQuality);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    WriteContents(pdf, objects[i].contents, pages[i]);
    if (!images.Write(pdf, objects[i].image, pages[i])) return false;
  }
  return pdf.Finish(catalog, DocumentId());
}

// The writer writes through the stream it is given and leaves it open, so that every error of
// the writing, flushing, syncing and closing is seen here before the file is renamed into place.
bool WriteDocument(const std::vector<PdfPageImage>& pages, const std::string& outputPath, int jpegQuality) {
  ReplacingFile file(outputPath, ".part");
  if (!file.Open(0666)) return false;
  PdfWriter pdf(file.Stream());
  if (!WriteBody(pdf, pages, jpegQuality)) return false;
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
