/*
 * Writes one page image as a PDF image stream object. A JPEG file is copied byte for byte, its
 * length taken from the file's size; any other readable image is re-encoded through
 * EncodePageAsJpeg into a PdfSink. Both paths check that the data still matches what was probed.
 * Both rely on PdfWriter refusing further writes after a failure.
 */
#include "output/image/PageImageStream.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

class PdfSink : public ByteSink {
 public:
  explicit PdfSink(PdfWriter& pdf) : m_pdf(pdf) {}
  bool Write(const uint8_t* data, std::size_t size) override {
    m_pdf.Write(data, size);
    // PdfWriter drops writes after its first failure, so Failed also reports this write.
    return !m_pdf.Failed();
  }

 private:
  PdfWriter& m_pdf;
};

const char* ColourSpace(int components) {
  switch (components) {
    case 1: return "/DeviceGray";
    case 4: return "/DeviceCMYK";
    default: return "/DeviceRGB";
  }
}

std::string Dictionary(const PdfPageImage& page, const std::string& length) {
  std::string dict = "<< /BitsPerComponent 8 /ColorSpace " + std::string(ColourSpace(page.components));
  // Adobe CMYK is stored inverted; this Decode array flips each of the four components back.
  if (page.invertedCmyk) dict += " /Decode [ 1 0 1 0 1 0 1 0 ]";
  dict += " /Filter /DCTDecode /Height " + std::to_string(page.height) + " /Subtype /Image /Type /XObject /Width " +
          std::to_string(page.width) + " /Length " + length + " >>";
  return dict;
}

}  // namespace

bool PageImageStream::Write(PdfWriter& pdf, int number, const PdfPageImage& page) {
  if (!page.embedAsIs) {
    auto reader = OpenImageReader(page.path);
    // Damaged counts as a failure here, so a page that broke off is never taken as written.
    return reader && WriteEncoded(pdf, number, page, *reader) == PageCopy::Complete;
  }
  pdf.BeginObject(number);
  return CopyJpeg(pdf, page) && !pdf.Failed();
}

bool PageImageStream::CopyJpeg(PdfWriter& pdf, const PdfPageImage& page) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(page.path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) != 0 || st.st_size <= 0) return false;
  auto left = static_cast<std::uint64_t>(st.st_size);
  pdf.Write(Dictionary(page, std::to_string(left)));
  pdf.BeginStream();
  // The buffer grows only for the first page and is reused after that; a 2.5 MiB file goes through
  // as pieces of 1, 1 and 0.5 MiB.
  m_buffer.resize(kCopyChunk);
  while (left > 0 && !pdf.Failed()) {
    const std::size_t want = left < kCopyChunk ? static_cast<std::size_t>(left) : kCopyChunk;
    // A file that ends early was changed since its length was read: its object would be wrong.
    if (std::fread(m_buffer.data(), 1, want, file.get()) != want) return false;
    pdf.Write(m_buffer.data(), want);
    left -= want;
  }
  if (std::fgetc(file.get()) != EOF) return false;  // it grew
  pdf.EndStream();
  pdf.EndObject();
  return true;
}

PageCopy PageImageStream::WriteEncoded(PdfWriter& pdf, int number, const PdfPageImage& page, ImageReader& reader) {
  if (reader.Info().width != page.width || reader.Info().height != page.height) return PageCopy::Unreadable;
  pdf.BeginObject(number);
  // The length is unknown until encoding ends, so the dictionary refers to an object reserved here
  // and written after the stream.
  const int length = pdf.NewObject();
  pdf.Write(Dictionary(page, std::to_string(length) + " 0 R"));
  pdf.BeginStream();
  // Taken after BeginStream and before EndStream, so the difference counts only the encoded data.
  const std::uint64_t start = pdf.Offset();
  PdfSink sink(pdf);
  const PageCopy copied = EncodePageAsJpeg(reader, sink, m_jpegQuality);
  if (copied == PageCopy::Unreadable || pdf.Failed()) return PageCopy::Unreadable;
  const std::uint64_t size = pdf.Offset() - start;
  pdf.EndStream();
  pdf.EndObject();
  pdf.BeginObject(length);
  pdf.Write(std::to_string(size));
  pdf.EndObject();
  return pdf.Failed() ? PageCopy::Unreadable : copied;
}
