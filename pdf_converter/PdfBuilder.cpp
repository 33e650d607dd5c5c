#include "PdfBuilder.h"

#include <cstdio>
#include <exception>
#include <memory>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "PageStreamProvider.h"
#include "ReplacingFile.h"

namespace {

const char* ColourSpace(int components) {
  switch (components) {
    case 1: return "/DeviceGray";
    case 4: return "/DeviceCMYK";
    default: return "/DeviceRGB";
  }
}

QPDFObjectHandle MakeImage(QPDF& pdf, const PdfPageImage& page, const std::shared_ptr<PageStreamProvider>& provider) {
  QPDFObjectHandle image = pdf.newStream();
  QPDFObjectHandle dict = image.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(page.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(page.height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(ColourSpace(page.components)));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  if (page.invertedCmyk) dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
  provider->Add(image.getObjGen(), page);
  image.replaceStreamData(provider, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
  // The data is final DCT data. Left to itself, the writer asks the provider for it once to
  // learn that it cannot filter it and then again to write it, reading or encoding every page
  // twice and buffering it twice.
  image.setFilterOnWrite(false);
  return image;
}

void AddPage(QPDF& pdf, const PdfPageImage& page, const std::shared_ptr<PageStreamProvider>& provider) {
  char content[128];
  std::snprintf(content, sizeof content, "q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q", page.widthPoints, page.heightPoints);
  QPDFObjectHandle contents = QPDFObjectHandle::newStream(&pdf, content);

  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/Im0", MakeImage(pdf, page, provider));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);

  QPDFObjectHandle pageDict = QPDFObjectHandle::newDictionary();
  pageDict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  pageDict.replaceKey(
      "/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, page.widthPoints, page.heightPoints)));
  pageDict.replaceKey("/Contents", contents);
  pageDict.replaceKey("/Resources", resources);
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(pageDict)), false);
}

// qpdf writes through the stream it is given and leaves it open, so that every error of the
// writing, flushing, syncing and closing is seen here before the file is renamed into place.
bool WriteDocument(QPDF& pdf, const std::string& outputPath) {
  ReplacingFile file(outputPath, ".part");
  if (!file.Open(0666)) return false;
  try {
    QPDFWriter writer(pdf);
    writer.setOutputFile(file.TemporaryPath().c_str(), file.Stream(), false);
    writer.setCompressStreams(true);
    writer.write();
  } catch (const std::exception&) {
    return false;
  }
  return file.Commit();
}

}  // namespace

int PdfBuilder::Write(const std::vector<std::string>& pages, const std::string& outputPath, int jpegQuality) {
  if (outputPath.empty()) return kPdfBadArgument;
  if (pages.empty()) return kPdfNoPages;
  try {
    QPDF pdf;
    pdf.emptyPDF();
    auto provider = std::make_shared<PageStreamProvider>(jpegQuality);
    for (const std::string& path : pages) {
      const auto page = ProbePageImage(path);
      if (!page) return kPdfBadPage;
      AddPage(pdf, *page, provider);
    }
    return WriteDocument(pdf, outputPath) ? kPdfOk : kPdfWriteFailed;
  } catch (const std::exception&) {
    return kPdfWriteFailed;
  }
}
