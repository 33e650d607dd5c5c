/*
 * Builds the PDF a print job sends, in two phases. Add probes each file and records a Part per
 * sheet: an image, a white sheet, or a PDF file's whole page range, whose parsed QPDF is kept in
 * m_sources. It counts sheets but reads no pixels. Write then produces the output. Without PDF
 * parts, the sheets stream straight to the sink through WriteSheetPdf, with WriteImage supplying
 * each image in turn. With PDF parts, the sheets go to a temporary file that qpdf rereads and
 * interleaves with the PDF pages, in m_parts order.
 */
#include "PrintDocument.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include "Fenrowe.h"
#include "ScaledImageReader.h"
#include "output/image/ImageConvert.h"

namespace {

constexpr int kJpegQuality = 92;

class SinkPipeline : public Pipeline {
 public:
  // Adapts a ByteSink to qpdf's Pipeline interface; the null next stage makes this pipeline the
  // end of the chain.
  explicit SinkPipeline(ByteSink& sink) : Pipeline("print job", nullptr), m_sink(sink) {}
  void write(unsigned char const* data, size_t len) override {
    // Throwing is how QPDFWriter is stopped midway; the exception reaches Run, which cancels the
    // job.
    if (!m_sink.Write(data, len)) throw std::runtime_error("the printer took no more data");
  }
  // Nothing is buffered here, so there is nothing to flush.
  void finish() override {}

 private:
  ByteSink& m_sink;
};

std::string DocumentId() {
  unsigned char id[16];
  // Sixteen random bytes form the document ID, so each print job gets its own.
  QUtil::initializeWithRandomBytes(id, sizeof id);
  return {reinterpret_cast<const char*>(id), sizeof id};
}

// A JPEG page whose data a PDF can show as it stands (grey, RGB or CMYK): its file goes into
// the document byte for byte, never decoded.
std::optional<PdfPageImage> ProbeEmbeddedJpeg(const PrintFile& file) {
  // Only a file detected as JPEG is probed; other files, and JPEGs that give no page image, are
  // decoded and re-encoded instead.
  if (DetectImageFormat(file.path) != ImageFormat::Jpeg) return std::nullopt;
  return ProbePageImage(file.path);
}

}  // namespace

// m_images re-encodes decoded pages at JPEG quality 92.
PrintDocument::PrintDocument(const PrintSheet& sheet, int printerDpi, int scanDpi, Log log)
    : m_sheet(sheet), m_printerDpi(printerDpi), m_scanDpi(scanDpi), m_log(std::move(log)), m_images(kJpegQuality) {}

PrintDocument::~PrintDocument() = default;

bool PrintDocument::Add(const PrintFile& file) {
  switch (file.kind) {
    case PrintFile::Kind::Pdf:
      // A PDF that fails falls to the shared path below and gets a single white sheet, whatever
      // its page count.
      if (AddPdf(file)) return true;
      break;
    case PrintFile::Kind::Image: {
      bool all = true;
      // AddImage comes first in the &&, so every page is tried even after a failure. The file
      // counts as printed only if all its pages were: a 3-page TIFF with an unreadable second page
      // gives an image, a white sheet, an image, and false.
      for (int i = 0; i < file.images; ++i) all = AddImage(file, i) && all;
      return all;
    }
    case PrintFile::Kind::Unreadable: break;
  }
  if (m_log) m_log(LOG_ERROR, "PrintImages, cannot be read, its sheet stays white: " + file.path);
  AddWhiteSheet();
  return false;
}

bool PrintDocument::AddImage(const PrintFile& file, int index) {
  Part part{{}, file, index, {}, -1};
  if (std::optional<PdfPageImage> embedded = ProbeEmbeddedJpeg(file)) {
    part.image = std::move(*embedded);
  } else if (std::unique_ptr<ImageReader> reader = OpenPrintImage(file, index)) {
    part.image.width = reader->Info().width;
    part.image.height = reader->Info().height;
    part.image.components = reader->Info().channels;
  } else {
    if (m_log) m_log(LOG_ERROR, "PrintImages, image cannot be read, its sheet stays white: " + file.path);
    AddWhiteSheet();
    return false;
  }
  const uint32_t width = part.image.width, height = part.image.height;
  // The product is taken in 64 bits, so 70000 × 70000 cannot overflow 32 bits before the limit
  // check.
  if (static_cast<uint64_t>(width) * height > kMaxPrintPixels) {
    if (m_log)
      m_log(LOG_ERROR, "PrintImages, image of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels refused, its sheet stays white: " + file.path);
    AddWhiteSheet();
    return false;
  }
  const PrintPlacement placed = PlaceImage(m_sheet, width, height, m_scanDpi);
  // The printer scales an embedded page itself; only a page that is decoded anyway is reduced.
  if (!part.image.embedAsIs) {
    // The sent size replaces the image's own, so WriteImage later sees the mismatch and scales the
    // reader to this size.
    const PixelSize sent = SendSize(placed, width, height, m_printerDpi);
    part.image.width = sent.width;
    part.image.height = sent.height;
  }
  part.sheet = {m_sheet.width, m_sheet.height, true, placed.x, placed.y, placed.width, placed.height};
  m_parts.push_back(std::move(part));
  ++m_sheetCount;
  return true;
}

bool PrintDocument::AddPdf(const PrintFile& file) {
  auto source = std::make_unique<QPDF>();
  try {
    source->processFile(file.path.c_str());
    // Pages are counted now, so Sheets() is right before Write. A PDF with no pages is rejected
    // and gets a white sheet back in Add.
    const int pages = static_cast<int>(QPDFPageDocumentHelper(*source).getAllPages().size());
    if (pages == 0) return false;
    m_sheetCount += pages;
  } catch (const std::exception& error) {
    if (m_log) m_log(LOG_ERROR, std::string("PrintImages, PDF cannot be read: ") + error.what());
    return false;
  }
  // The parsed QPDF stays in m_sources until the document is written, because its pages are copied
  // only in WriteWithPdfs.
  m_parts.push_back({{}, file, 0, {}, static_cast<int>(m_sources.size())});
  m_sources.push_back(std::move(source));
  return true;
}

void PrintDocument::AddWhiteSheet() {
  // A default Part has source -1, so it is written among the sheets, with only its size set.
  Part part;
  part.sheet.width = m_sheet.width;
  part.sheet.height = m_sheet.height;
  m_parts.push_back(std::move(part));
  ++m_sheetCount;
}

void PrintDocument::Write(ByteSink& out) {
  // Without PDF parts the sheets stream straight to out, with no temporary file.
  if (m_sources.empty())
    WriteSheets(out);
  else
    WriteWithPdfs(out);
}

// Every sheet that is not a PDF file's page, in order.
void PrintDocument::WriteSheets(ByteSink& out) {
  std::vector<PdfSheet> sheets;
  std::vector<const Part*> parts;
  for (const Part& part : m_parts) {
    // PDF parts are skipped, so the sheet index the lambda receives counts entries in parts, not
    // in m_parts.
    if (part.source >= 0) continue;
    sheets.push_back(part.sheet);
    parts.push_back(&part);
  }
  const auto writeImage = [&](PdfWriter& pdf, int number, std::size_t sheet) {
    return WriteImage(pdf, number, *parts[sheet]);
  };
  // A false return becomes an exception, so both write paths report failure to the caller in the
  // same way.
  if (!WriteSheetPdf(out, sheets, writeImage, DocumentId())) throw std::runtime_error("the printer took no more data");
}

// The sheets go into a file of their own first, which qpdf then reads together with the PDF
// files' pages.
void PrintDocument::WriteWithPdfs(ByteSink& out) {
  // qpdf reads the sheets' file until the document is written.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> sheetsFile(std::tmpfile(), std::fclose);
  if (!sheetsFile) throw std::runtime_error("no room for the printed sheets");
  FileSink sink(sheetsFile.get());
  WriteSheets(sink);
  // The flush makes every byte written through the FILE visible before qpdf reads it back from the
  // start.
  if (std::fflush(sheetsFile.get()) != 0) throw std::runtime_error("no room for the printed sheets");
  std::rewind(sheetsFile.get());
  QPDF sheets;
  // false leaves the file open for the unique_ptr to close, after qpdf is done with it.
  sheets.processFile("printed sheets", sheetsFile.get(), false);
  std::vector<QPDFPageObjectHelper> sheetPages = QPDFPageDocumentHelper(sheets).getAllPages();
  QPDF document;
  document.emptyPDF();
  QPDFPageDocumentHelper target(document);
  std::size_t nextSheet = 0;
  for (const Part& part : m_parts) {
    if (part.source < 0) {
      // at() throws if fewer sheet pages were written than there are sheet parts, instead of
      // reading past the end.
      target.addPage(sheetPages.at(nextSheet++), false);
      continue;
    }
    // Every page of the PDF is appended in its own order, at the place of its Part.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*m_sources[static_cast<std::size_t>(part.source)]).getAllPages())
      target.addPage(page, false);
  }
  SinkPipeline pipeline(out);
  QPDFWriter writer(document);
  writer.setOutputPipeline(&pipeline);
  writer.setCompressStreams(true);
  writer.write();
}

bool PrintDocument::WriteImage(PdfWriter& pdf, int number, const Part& part) {
  if (part.image.embedAsIs) {
    // A false from Write while the writer is healthy means the file no longer matches what was
    // probed. A false caused by the writer failing is reported through the return value instead.
    if (!m_images.Write(pdf, number, part.image) && !pdf.Failed())
      throw std::runtime_error("page image changed: " + part.file.path);
    return !pdf.Failed();
  }
  std::unique_ptr<ImageReader> reader = OpenPrintImage(part.file, part.index);
  if (!reader) throw std::runtime_error("page image can no longer be read: " + part.file.path);
  const ImageInfo info = reader->Info();
  // The sizes differ for decoded images that AddImage reduced, so a scaling reader is put in
  // front.
  if (info.width != part.image.width || info.height != part.image.height)
    reader = std::make_unique<ScaledImageReader>(std::move(reader), part.image.width, part.image.height);
  const PageCopy copied = m_images.WriteEncoded(pdf, number, part.image, *reader);
  if (copied == PageCopy::Unreadable && !pdf.Failed()) throw std::runtime_error("page image changed: " + part.file.path);
  // A damaged page still counts; its sheet keeps what was written and the job goes on.
  if (copied == PageCopy::Damaged && m_log)
    m_log(LOG_WARN, "PrintImages, page image broke off, the rest of its sheet is white: " + part.file.path);
  // A false return tells WriteSheetPdf that the output failed.
  return !pdf.Failed();
}
