#include "PrintDocument.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "Fenrowe.h"
#include "output/image/ImageConvert.h"
#include "output/image/JpegReader.h"
#include "ScaledImageReader.h"

namespace {

constexpr int kJpegQuality = 92;

class PipelineSink : public ByteSink {
 public:
  explicit PipelineSink(Pipeline& pipeline) : m_pipeline(pipeline) {}
  bool Write(const uint8_t* data, std::size_t size) override {
    m_pipeline.write(data, size);
    return true;
  }

 private:
  Pipeline& m_pipeline;
};

// A JPEG page whose data a PDF can show as it stands (grey, RGB or CMYK): its file goes into
// the document byte for byte, never decoded.
struct EmbeddedJpeg {
  int components = 0;
  bool invertedCmyk = false;
  std::uintmax_t bytes = 0;
};

std::optional<EmbeddedJpeg> ProbeEmbeddedJpeg(const PrintFile& file) {
  if (DetectImageFormat(file.path) != ImageFormat::Jpeg) return std::nullopt;
  const std::unique_ptr<JpegReader> jpeg = JpegReader::Open(file.path);
  if (!jpeg) return std::nullopt;
  EmbeddedJpeg embedded;
  embedded.components = jpeg->StoredComponents();
  embedded.invertedCmyk = embedded.components == 4 && jpeg->HasAdobeMarker();
  if (embedded.components != 1 && embedded.components != 3 && embedded.components != 4) return std::nullopt;
  std::error_code error;
  embedded.bytes = std::filesystem::file_size(file.path, error);
  if (error) return std::nullopt;
  return embedded;
}

const char* ColorSpaceOf(int components) {
  return components == 1 ? "/DeviceGray" : components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
}

}  // namespace

// Gives each image its data when qpdf asks for its stream: a JPEG file copied as it stands, any
// other image read from its file, reduced on the way and encoded as JPEG.
class PrintImageProvider : public QPDFObjectHandle::StreamDataProvider {
 public:
  struct Image {
    PrintFile file;
    int index = 0;
    PixelSize size;
    std::optional<EmbeddedJpeg> embedded;
  };

  explicit PrintImageProvider(PrintDocument::Log log) : m_log(std::move(log)) {}
  void Add(QPDFObjGen stream, Image image) { m_images[stream] = std::move(image); }

  void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override {
    const auto found = m_images.find(og);
    if (found == m_images.end()) throw std::runtime_error("no image for a stream");
    const Image& image = found->second;
    if (image.embedded)
      CopyFile(image, *pipeline);
    else
      Encode(image, *pipeline);
    pipeline->finish();
  }

 private:
  static void CopyFile(const Image& image, Pipeline& pipeline) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(image.file.path.c_str(), "rb"), std::fclose);
    if (!file) throw std::runtime_error("page image can no longer be read: " + image.file.path);
    unsigned char buffer[64 * 1024];
    std::uintmax_t copied = 0;
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
      pipeline.write(buffer, got);
      copied += got;
    }
    if (std::ferror(file.get()) != 0 || copied != image.embedded->bytes)
      throw std::runtime_error("page image changed: " + image.file.path);
  }

  void Encode(const Image& image, Pipeline& pipeline) const {
    std::unique_ptr<ImageReader> reader = OpenPrintImage(image.file, image.index);
    if (!reader) throw std::runtime_error("page image can no longer be read: " + image.file.path);
    const ImageInfo info = reader->Info();
    if (info.width != image.size.width || info.height != image.size.height)
      reader = std::make_unique<ScaledImageReader>(std::move(reader), image.size.width, image.size.height);
    if (reader->Info().width != image.size.width || reader->Info().height != image.size.height)
      throw std::runtime_error("page image changed: " + image.file.path);
    PipelineSink sink(pipeline);
    if (EncodePageAsJpeg(*reader, sink, kJpegQuality) == PageCopy::Damaged && m_log)
      m_log(LOG_WARN, "PrintImages, page image broke off, the rest of its sheet is white: " + image.file.path);
  }

  PrintDocument::Log m_log;
  std::map<QPDFObjGen, Image> m_images;
};

PrintDocument::PrintDocument(const PrintSheet& sheet, int printerDpi, int scanDpi, Log log)
    : m_sheet(sheet),
      m_printerDpi(printerDpi),
      m_scanDpi(scanDpi),
      m_log(std::move(log)),
      m_provider(std::make_shared<PrintImageProvider>(m_log)) {
  m_pdf.emptyPDF();
}

PrintDocument::~PrintDocument() = default;

bool PrintDocument::Add(const PrintFile& file) {
  switch (file.kind) {
    case PrintFile::Kind::Pdf:
      if (AddPdf(file)) return true;
      break;
    case PrintFile::Kind::Image: {
      bool all = true;
      for (int i = 0; i < file.images; ++i) all = AddImage(file, i) && all;
      return all;
    }
    case PrintFile::Kind::Unreadable: break;
  }
  if (m_log) m_log(LOG_ERROR, "PrintImages, cannot be read, its sheet stays white: " + file.path);
  AddSheet("", QPDFObjectHandle::newDictionary());
  return false;
}

bool PrintDocument::AddImage(const PrintFile& file, int index) {
  std::unique_ptr<ImageReader> reader = OpenPrintImage(file, index);
  if (!reader) {
    if (m_log) m_log(LOG_ERROR, "PrintImages, image cannot be read, its sheet stays white: " + file.path);
    AddSheet("", QPDFObjectHandle::newDictionary());
    return false;
  }
  const ImageInfo info = reader->Info();
  if (static_cast<uint64_t>(info.width) * info.height > kMaxPrintPixels) {
    if (m_log)
      m_log(LOG_ERROR, "PrintImages, image of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                           " pixels refused, its sheet stays white: " + file.path);
    AddSheet("", QPDFObjectHandle::newDictionary());
    return false;
  }
  const PrintPlacement placed = PlaceImage(m_sheet, info.width, info.height, m_scanDpi);
  std::optional<EmbeddedJpeg> embedded = ProbeEmbeddedJpeg(file);
  // The printer scales an embedded page itself; only a page that is decoded anyway is reduced.
  const PixelSize size =
      embedded ? PixelSize{info.width, info.height} : SendSize(placed, info.width, info.height, m_printerDpi);

  QPDFObjectHandle image = m_pdf.newStream();
  QPDFObjectHandle dict = image.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(size.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(size.height));
  const int components = embedded ? embedded->components : info.channels;
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(ColorSpaceOf(components)));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  // Adobe's CMYK JPEG data is stored inverted.
  if (embedded && embedded->invertedCmyk)
    dict.replaceKey("/Decode", QPDFObjectHandle::parse("[ 1 0 1 0 1 0 1 0 ]"));
  m_provider->Add(image.getObjGen(), {file, index, size, embedded});
  image.replaceStreamData(m_provider, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
  // The data is final DCT data: left to filter it, the writer would ask for it twice.
  image.setFilterOnWrite(false);

  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/Im0", image);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  char content[160];
  std::snprintf(content, sizeof content, "q %.4f 0 0 %.4f %.4f %.4f cm /Im0 Do Q", placed.width, placed.height,
                placed.x, placed.y);
  AddSheet(content, resources);
  return true;
}

bool PrintDocument::AddPdf(const PrintFile& file) {
  auto source = std::make_unique<QPDF>();
  try {
    source->processFile(file.path.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source).getAllPages();
    if (pages.empty()) return false;
    QPDFPageDocumentHelper target(m_pdf);
    for (QPDFPageObjectHelper& page : pages) {
      target.addPage(page, false);
      ++m_sheets;
    }
  } catch (const std::exception& error) {
    if (m_log) m_log(LOG_ERROR, std::string("PrintImages, PDF cannot be read: ") + error.what());
    return false;
  }
  m_sources.push_back(std::move(source));
  return true;
}

void PrintDocument::AddSheet(const std::string& content, QPDFObjectHandle resources) {
  QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
  page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  page.replaceKey("/MediaBox",
                  QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, m_sheet.width, m_sheet.height)));
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&m_pdf, content));
  page.replaceKey("/Resources", resources);
  QPDFPageDocumentHelper(m_pdf).addPage(QPDFPageObjectHelper(m_pdf.makeIndirectObject(page)), false);
  ++m_sheets;
}

void PrintDocument::Write(Pipeline& out) {
  QPDFWriter writer(m_pdf);
  writer.setOutputPipeline(&out);
  writer.setCompressStreams(true);
  writer.write();
}
