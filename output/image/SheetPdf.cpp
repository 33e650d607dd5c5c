/*
 * Writes a PDF of sheets through PdfWriter in one pass. All object numbers are taken first: the
 * catalog, the page tree, every page, then each sheet's contents and image. The catalog, tree and
 * pages can therefore refer to objects written later. Then come the catalog, the tree and the
 * pages, and for each sheet its compressed drawing followed by the image that the caller's
 * callback writes. A failed image or a failed sink stops the document there.
 */
#include "output/image/SheetPdf.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The objects of one sheet: the page, its drawing and its image.
struct SheetObjects {
  // Object numbers from NewObject; image stays 0 on a sheet without an image, and is then never
  // referenced.
  int page = 0;
  int contents = 0;
  int image = 0;
};

std::string Reference(int number) { return std::to_string(number) + " 0 R"; }

// Six decimals with trailing zeros and a bare point cut off: 612.0 gives "612.000000", then "612";
// 0.25 gives "0.25".
std::string Real(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string real = text;
  real.erase(real.find_last_not_of('0') + 1);
  if (real.back() == '.') real.pop_back();
  return real;
}

// compress shrinks size from the bound to the bytes it actually produced; an empty drawing still
// gives a zlib stream.
std::string Deflate(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string compressed(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
               text.size()) != Z_OK)
    throw std::runtime_error("cannot compress a page's drawing");
  compressed.resize(size);
  return compressed;
}

void WritePageTree(PdfWriter& pdf, int number, const std::vector<SheetObjects>& objects) {
  std::string kids;
  for (const SheetObjects& sheet : objects) kids += Reference(sheet.page) + " ";
  pdf.BeginObject(number);
  pdf.Write("<< /Count " + std::to_string(objects.size()) + " /Kids [ " + kids + "] /Type /Pages >>");
  pdf.EndObject();
}

void WritePage(PdfWriter& pdf, int tree, const SheetObjects& objects, const PdfSheet& sheet) {
  const std::string resources =
      sheet.hasImage ? "<< /XObject << /Im0 " + Reference(objects.image) + " >> >>" : std::string("<< >>");
  pdf.BeginObject(objects.page);
  pdf.Write("<< /Contents " + Reference(objects.contents) + " /MediaBox [ 0 0 " + Real(sheet.width) + " " +
            Real(sheet.height) + " ] /Parent " + Reference(tree) + " /Resources " + resources + " /Type /Page >>");
  pdf.EndObject();
}

// The sheet's drawing: its image, scaled to its size and moved to its place.
void WriteContents(PdfWriter& pdf, int number, const PdfSheet& sheet) {
  // An image is drawn into the unit square, so the matrix scales it to imageWidth by imageHeight
  // and moves it to x, y. A 200 by 100 image at 50, 60 gives "q 200.0000 0 0 100.0000 50 60 cm
  // /Im0 Do Q"; q and Q keep the change inside this drawing.
  std::string content;
  if (sheet.hasImage) {
    char scale[96];
    std::snprintf(scale, sizeof scale, "q %.4f 0 0 %.4f ", sheet.imageWidth, sheet.imageHeight);
    content = scale + Real(sheet.x) + " " + Real(sheet.y) + " cm /Im0 Do Q";
  }
  const std::string data = Deflate(content);
  pdf.BeginObject(number);
  pdf.Write("<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>");
  pdf.BeginStream();
  pdf.Write(data);
  pdf.EndStream();
  pdf.EndObject();
}

}  // namespace

bool WriteSheetPdf(ByteSink& out, const std::vector<PdfSheet>& sheets, const SheetImageWriter& writeImage,
                   const std::string& documentId) {
  PdfWriter pdf(out);
  const int catalog = pdf.NewObject();
  const int tree = pdf.NewObject();
  std::vector<SheetObjects> objects(sheets.size());
  for (SheetObjects& sheet : objects) sheet.page = pdf.NewObject();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    objects[i].contents = pdf.NewObject();
    if (sheets[i].hasImage) objects[i].image = pdf.NewObject();
  }

  pdf.BeginObject(catalog);
  pdf.Write("<< /Pages " + Reference(tree) + " /Type /Catalog >>");
  pdf.EndObject();
  WritePageTree(pdf, tree, objects);
  for (std::size_t i = 0; i < sheets.size(); ++i) WritePage(pdf, tree, objects[i], sheets[i]);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    WriteContents(pdf, objects[i].contents, sheets[i]);
    if (sheets[i].hasImage && !writeImage(pdf, objects[i].image, i)) return false;
    if (pdf.Failed()) return false;
  }
  return pdf.Finish(catalog, documentId);
}
