/*
 * Helpers for the print tests: writing page images of one shade (TIFF and JPEG through the
 * project's writers, PNG by converting a JPEG with ImageMagick), writing a PNG that only declares
 * a size, and reading printed PDFs back with qpdf and pdftoppm. Run spawns the external tools and
 * waits for them. RenderPage and DarkBox together turn a page into the bounding box of its dark
 * pixels.
 */
#include "PrintTestKit.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include "output/image/ByteSink.h"
#include "output/image/JpegWriter.h"
#include "output/image/TiffWriter.h"

extern char** environ;

namespace {

// One grey channel, with the same dpi on both axes.
ImageInfo GreyInfo(uint32_t width, uint32_t height, double dpi) {
  ImageInfo info;
  info.width = width;
  info.height = height;
  info.channels = 1;
  info.xDpi = info.yDpi = dpi;
  return info;
}

// Most significant byte first, as PNG stores its numbers.
void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// PNG chunk layout: data length, then type and data, then a CRC over type and data only.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// Runs a program found through PATH with the current environment; true only when it exits normally
// with status 0.
bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers point into arguments, which outlive the child's start; posix_spawnp wants
  // non-const char*.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool MakePage(const std::string& path, PageFormat format, uint32_t width, uint32_t height, uint8_t shade, int pages,
              double dpi) {
  const ImageInfo info = GreyInfo(width, height, dpi);
  // Every row is the same shade, so one row buffer is written height times.
  const std::vector<uint8_t> row(width, shade);
  if (format == PageFormat::Tiff) {
    auto tiff = TiffWriter::Create(path, TiffCompression::Lzw, 90);
    if (!tiff) return false;
    // A TIFF gets pages identical pages of the same info.
    for (int page = 0; page < pages; ++page) {
      if (!tiff->BeginPage(info)) return false;
      for (uint32_t y = 0; y < height; ++y)
        if (!tiff->WriteRow(row.data())) return false;
      if (!tiff->EndPage()) return false;
    }
    return tiff->Close();
  }
  // A PNG is first written as a JPEG beside it, then converted.
  const std::string jpegPath = format == PageFormat::Jpeg ? path : path + ".jpg";
  {
    // The inner scope closes the file before convert reads it.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(jpegPath.c_str(), "wb"), std::fclose);
    if (!file) return false;
    FileSink sink(file.get());
    auto jpeg = JpegWriter::Start(sink, info, 90);
    if (!jpeg) return false;
    for (uint32_t y = 0; y < height; ++y)
      if (!jpeg->WriteRow(row.data())) return false;
    if (!jpeg->Finish()) return false;
  }
  if (format == PageFormat::Jpeg) return true;
  // The "PNG:" prefix makes convert write PNG whatever path's extension is; the temporary JPEG is
  // removed whether or not conversion worked.
  const bool converted = Run({"convert", jpegPath, "PNG:" + path});
  std::remove(jpegPath.c_str());
  return converted;
}

// Only the header carries the size, so a reader that checks the size first can refuse the file
// without decoding any pixels.
bool MakeHugePngHeader(const std::string& path, uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  PutChunk(png, "IHDR", header);
  // The reader stops at the first image data; one empty zlib stream is enough.
  PutChunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  PutChunk(png, "IEND", "");
  return WriteText(path, png);
}

bool WriteText(const std::string& path, const std::string& text) {
  // Binary and truncating, so the bytes are written exactly and replace any old content; the
  // result is the stream's state after writing.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string PageImageData(const std::string& path, int page) {
  try {
    QPDF pdf;
    pdf.processFile(path.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // Pages are numbered from 1; a number outside the PDF gives an empty string, as does any qpdf
    // exception.
    if (page < 1 || static_cast<std::size_t>(page) > pages.size()) return {};
    std::string found;
    // CUPS may wrap the page into a form of its own.
    pages[static_cast<std::size_t>(page - 1)].forEachImage(
        true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, std::string const&) {
          // Only the first image found is kept.
          if (!found.empty()) return;
          // Raw stream data is the image still in its stored encoding, so it can be compared with
          // the source file's bytes.
          const std::shared_ptr<Buffer> data = image.getRawStreamData();
          found.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        });
    return found;
  } catch (const std::exception&) {
    return {};
  }
}

int PdfPageCount(const std::string& path) {
  try {
    QPDF pdf;
    pdf.processFile(path.c_str());
    return static_cast<int>(pdf.getAllPages().size());
  } catch (const std::exception&) {
    // -1 sets an unreadable file apart from a PDF with no pages.
    return -1;
  }
}

Rendered RenderPage(const std::string& pdf, int page, int dpi) {
  Rendered out;
  // -singlefile makes pdftoppm write exactly prefix plus ".pgm", with no page number added.
  const std::string prefix = pdf + ".render" + std::to_string(page);
  if (!Run({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page),
            "-singlefile", pdf, prefix}))
    return out;
  std::ifstream in(prefix + ".pgm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> out.width >> out.height >> maxValue;
  // Skips the single whitespace byte between the PGM header and the pixel bytes.
  in.get();
  // Only 8-bit binary grey is read; anything else gives an empty Rendered.
  if (magic != "P5" || maxValue != 255) return {};
  out.grey.resize(static_cast<std::size_t>(out.width) * out.height);
  in.read(reinterpret_cast<char*>(out.grey.data()), static_cast<std::streamsize>(out.grey.size()));
  std::remove((prefix + ".pgm").c_str());
  // A short read gives an empty Rendered rather than partial pixels.
  return in ? out : Rendered{};
}

Box DarkBox(const Rendered& page, uint8_t threshold) {
  // Starts inverted, left and top at the far edge and right and bottom at 0, so the first dark
  // pixel sets all four.
  Box box{page.width, page.height, 0, 0};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.grey[static_cast<std::size_t>(y) * page.width + x] < threshold) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        // Right and bottom are exclusive: a single dark pixel at x = 3 gives left 3 and right 4,
        // width 1.
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  // With no dark pixel right stays 0, so every field becomes 0 and the widths are 0.
  return box.right == 0 ? Box{} : box;
}

bool LogLines::Contains(const std::string& part) const {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

PrintSession SessionFor(PrintPromptPort* prompt, LogLines& log) {
  PrintSession session;
  session.prompt = prompt;
  // The log lambda holds log by reference, so log must outlive the session; the level argument is
  // ignored.
  session.log = [&log](int, const std::string& line) { log.lines.push_back(line); };
  return session;
}
