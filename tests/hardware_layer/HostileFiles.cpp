/*
 * Builds input files for tests of the library: images and one-page PDFs whose headers or streams
 * declare far more than their bytes hold, copies of files cut short, and a sampler of memory use.
 * The JPEG, TIFF and PDF writers build headers, cross-reference tables and deflated streams by
 * hand, and take PdfStream, WritePdfObjects and WriteJpegPdf from ImageFiles. The large bombs
 * stream blanks through zlib from one reused buffer, so the test process itself stays small.
 * ProcessTreePeak starts a sampling thread when it is constructed; the thread reads /proc for this
 * process and its children until the destructor stops and joins it.
 */
#include "HostileFiles.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <zlib.h>

#include "ImageFiles.h"

void WriteJpegDeclaring(const std::string& path, int width, int height, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  // The real image is always 16 x 16 whatever the arguments, so the scan data is valid and small.
  // Only the header patch below applies width and height.
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(16 * 3, 200);
  JSAMPROW rows[1] = {row.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  // The bytes are copied out of libjpeg's memory buffer before that buffer is freed, so the header
  // can be patched in a vector of their own.
  std::vector<unsigned char> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  // The frame header: FF C0 (baseline) or FF C2 (progressive), length, precision, height, width.
  for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
    // The marker is followed by a two-byte length and a one-byte precision, so the big-endian
    // height sits at i + 5 and i + 6 and the width at i + 7 and i + 8. The loop bound keeps i + 8
    // inside the buffer. For a height of 15000, the high byte is 58 and the low byte 152, and 58 *
    // 256 + 152 = 15000. Only the first such marker is patched.
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      bytes[i + 5] = static_cast<unsigned char>(height >> 8), bytes[i + 6] = static_cast<unsigned char>(height);
      bytes[i + 7] = static_cast<unsigned char>(width >> 8), bytes[i + 8] = static_cast<unsigned char>(width);
      break;
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WritePdfDeclaring(const std::string& path, int points) {
  // The page is a square with `points` on each side and has no Contents or Resources, so it draws
  // nothing.
  const std::string box = "[0 0 " + std::to_string(points) + " " + std::to_string(points) + "]";
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " >>"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Each object's byte offset is taken before the object is appended, because that offset is
    // what the cross-reference table must list.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[32];
    // Each entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
    // space, n, a space and a newline. The free entry for object 0 has the same shape.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  // startxref gives the byte offset where "xref" begins, measured before the table was appended.
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

void WriteJpegPdfDeclaring(const std::string& path, int width, int height, bool progressive) {
  WriteJpegDeclaring(path + ".jpg", width, height, progressive);
  // PDF points are 1/72 inch, so at 600 dpi one pixel is 72 / 600 = 0.12 point. A 6000 x 3000
  // image gives a page of 720 x 360 points, which std::to_string prints as "720.000000".
  const std::string w = std::to_string(width * 0.12), h = std::to_string(height * 0.12);
  JpegPdfPage page;
  page.mediaBox = "[0 0 " + w + " " + h + "]";
  page.content = w + " 0 0 " + h + " 0 0 cm /Im0 Do";
  page.width = width;
  page.height = height;
  // The JPEG goes through a side file because WriteJpegPdf reads its input from a path. The side
  // file is removed once its bytes are in the PDF.
  WriteJpegPdf(path, path + ".jpg", page);
  std::remove((path + ".jpg").c_str());
}

void WriteTiffDeclaring(const std::string& path, int width, int height, bool compressed) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + path);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compressed ? COMPRESSION_LZW : COMPRESSION_NONE);
  // One strip covers every row, so this strip's 64 bytes are all the data behind a header that may
  // declare millions of pixels.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  // One short strip of data stands for the whole image.
  std::vector<unsigned char> data(64, 128);
  // A raw strip is stored exactly as given, so the 64 bytes are not encoded even when LZW is
  // declared.
  TIFFWriteRawStrip(tiff, 0, data.data(), static_cast<tmsize_t>(data.size()));
  TIFFClose(tiff);
}

namespace {
// `head`, then `blanks` blanks, deflated `layers` times.
std::string Deflated(const std::string& head, std::size_t blanks, int layers) {
  // The first layer compresses `head` followed by `blanks` spaces. Each later layer compresses
  // only the previous layer's output, so `layers` inflations give back the original. With zero
  // layers the head comes back unchanged and the blanks are dropped.
  std::string data = head;
  for (int layer = 0; layer < layers; ++layer) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string out;
    // Only the first layer needs the 1 MiB buffer of spaces; later layers leave it empty and
    // `left` at zero.
    const std::string spaces(layer == 0 ? 1u << 20 : 0, ' ');
    std::size_t left = layer == 0 ? blanks : 0;
    std::vector<unsigned char> buffer(1u << 16);
    // Fed from one buffer of blanks, never a copy: the test's own peak memory must stay small.
    const auto pump = [&](const char* in, std::size_t size, int flush) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
      z.avail_in = static_cast<uInt>(size);
      // deflate is called again while it fills the whole 64 KiB output buffer, because a full
      // buffer may mean more output is pending. A buffer left partly empty means this input has
      // been consumed.
      do {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, flush);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
      } while (z.avail_out == 0);
    };
    pump(data.data(), data.size(), Z_NO_FLUSH);
    // Blanks are fed in 1 MiB slices of the same buffer. For the content bomb, 1500 << 20 blanks
    // make exactly 1500 slices.
    for (std::size_t step = 0; left > 0; left -= step) {
      step = std::min(left, spaces.size());
      pump(spaces.data(), step, Z_NO_FLUSH);
    }
    // Z_FINISH with no input flushes whatever deflate still holds and writes the end of the
    // stream. Without it, the data would not inflate through to its end.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    data = std::move(out);
  }
  return data;
}

// Two layers give " /Filter [ /FlateDecode /FlateDecode ]", one FlateDecode for each time Deflated
// compressed the data.
std::string Filters(int layers) {
  std::string filters = " /Filter [";
  for (int i = 0; i < layers; ++i) filters += " /FlateDecode";
  return filters + " ]";
}

// WriteJpegDeclaring writes only to a path, so the file at `path` is read back and then removed.
std::string SmallJpeg(const std::string& path, int width, int height, bool progressive) {
  WriteJpegDeclaring(path, width, height, progressive);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

// Objects numbered from 1, the first the catalog, with object `packed` kept in an object stream
// (the text of `packed` after it, deflated `layers` times) written as the next object, and the
// cross-reference table a stream.
void WritePackedPdfObjects(const std::string& path, std::vector<std::string> objects, int packed,
                           std::size_t blanksAfterPacked, int layers) {
  std::string pdf = "%PDF-1.5\n";
  std::vector<std::size_t> offsets;
  // The object stream's header pairs the object number with offset 0, so /First equals the
  // header's length and the packed object starts right after it. For object 3 the header is "3 0 "
  // and /First is 4.
  const std::string header = std::to_string(packed) + " 0 ";
  const std::string data =
      Deflated(header + objects[static_cast<std::size_t>(packed - 1)] + "\n", blanksAfterPacked, layers);
  // The packed object's slot is emptied so the object is not also written as a plain object. Its
  // offset is still recorded, which keeps positions in step with object numbers.
  objects[static_cast<std::size_t>(packed - 1)].clear();
  // The object stream is appended as the next object, so after this push its number is
  // objects.size(). With five objects and packed 3, it becomes object 6.
  objects.push_back(PdfStream("/Type /ObjStm /N 1 /First " + std::to_string(header.size()) + Filters(layers), data));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    if (!objects[i].empty()) pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Size counts object 0, every object and the cross-reference stream itself. With five objects
  // plus the object stream, the cross-reference stream is object 7 and Size is 8.
  const std::size_t size = objects.size() + 2;
  // Rows of type (1 byte), offset or object stream (4), generation or index (2).
  std::string rows;
  // Each row is seven bytes, matching /W [1 4 2]: the type, a big-endian four-byte field and a
  // big-endian two-byte field.
  const auto row = [&](int type, std::size_t field, int second) {
    rows += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xFF);
    rows += static_cast<char>((second >> 8) & 0xFF), rows += static_cast<char>(second & 0xFF);
  };
  // Object 0 heads the free list with generation 65535.
  row(0, 0, 0xFFFF);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (static_cast<int>(i + 1) == packed) {
      // A type 2 row names the object stream by its number, objects.size(), and the index 0 within
      // it.
      row(2, objects.size(), 0);
    } else {
      row(1, offsets[i], 0);
    }
  }
  // The last row is the cross-reference stream itself, at the offset that startxref points to.
  row(1, xref, 0);
  pdf += std::to_string(size - 1) + " 0 obj\n" +
         PdfStream("/Type /XRef /W [1 4 2] /Size " + std::to_string(size) + " /Root 1 0 R", rows) + "\nendobj\n";
  pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

// A lone JPEG's page whose resources name `count` small objects besides the image, written as
// it goes: the test's own peak memory must stay small.
void WriteManyResourcesPdf(const std::string& path, const std::string& jpeg, int count) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::size_t> offsets;
  offsets.reserve(static_cast<std::size_t>(count) + 8);
  // Offsets come from the stream position as each object begins, so the file is never held whole
  // in memory. Numbers must be passed in increasing order from 1 for the table below to line up.
  const auto begin = [&](std::size_t number) {
    offsets.push_back(static_cast<std::size_t>(out.tellp()));
    out << number << " 0 obj\n";
  };
  // Objects 1 to 5 are the catalog, the pages, the page, the content and the image, so the extra
  // objects start at 6. With 2 million extras the last is object 2000005.
  constexpr int kFirstExtra = 6;
  out << "%PDF-1.4\n";
  begin(1), out << "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  begin(2), out << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
  begin(3), out << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R";
  // The extra names sit in the XObject dictionary beside Im0, but the content stream draws only
  // Im0.
  for (int i = 0; i < count; ++i) out << " /X" << i << ' ' << kFirstExtra + i << " 0 R";
  out << " >> >> >>\nendobj\n";
  begin(4), out << PdfStream("", "q 612 0 0 792 0 0 cm /Im0 Do Q\n") << "\nendobj\n";
  begin(5), out << jpeg << "\nendobj\n";
  for (int i = 0; i < count; ++i) begin(static_cast<std::size_t>(kFirstExtra + i)), out << "<< /N " << i << " >>\nendobj\n";
  const std::size_t xref = static_cast<std::size_t>(out.tellp());
  // The table's count includes the free object 0, so it is offsets.size() + 1.
  out << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out << line;
  }
  out << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
}

// Rows of a cross-reference stream: type (1 byte), offset (4), generation (2), deflated as they
// are made: `declared` rows, all past the file's own objects free.
std::string DeflatedXrefRows(const std::vector<std::size_t>& offsets, std::size_t declared) {
  z_stream z{};
  // Fastest compression is used because the raw rows can run to hundreds of megabytes.
  deflateInit(&z, Z_BEST_SPEED);
  std::string out, rows;
  std::vector<unsigned char> buffer(1u << 16);
  const auto pump = [&](int flush) {
    z.next_in = reinterpret_cast<Bytef*>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    rows.clear();
  };
  for (std::size_t number = 0; number < declared; ++number) {
    // Object 0 and every number past the written objects get type 0, field 0 and generation 65535.
    // Numbers 1 to offsets.size() get type 1 with their offset and generation 0.
    const bool used = number > 0 && number <= offsets.size();
    const std::size_t field = used ? offsets[number - 1] : 0;
    rows += static_cast<char>(used ? 1 : 0);
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xFF);
    rows += static_cast<char>(used ? 0 : 0xFF), rows += static_cast<char>(used ? 0 : 0xFF);
    // Rows are handed to deflate and cleared whenever 1 MiB has gathered, so only about 1 MiB of
    // raw rows is held at once. 50 million rows would be 350 million bytes raw.
    if (rows.size() >= (1u << 20)) pump(Z_NO_FLUSH);
  }
  pump(Z_FINISH);
  deflateEnd(&z);
  return out;
}

// `objects` numbered from 1, the first the catalog, and a cross-reference stream (the next
// object) declaring `declared` objects.
void WriteXrefStreamPdf(const std::string& path, const std::vector<std::string>& objects, std::size_t declared) {
  std::string pdf = "%PDF-1.5\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The cross-reference stream's own offset is added last, so the stream is numbered
  // objects.size() + 1 and its row marks it as in use. With five objects it is object 6, and rows
  // from 7 on are free.
  offsets.push_back(xref);
  pdf += std::to_string(offsets.size()) + " 0 obj\n" +
         PdfStream("/Type /XRef /W [1 4 2] /Size " + std::to_string(declared) + " /Root 1 0 R /Filter /FlateDecode",
                   DeflatedXrefRows(offsets, declared)) +
         "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

// A JPEG 2000 codestream of `width` x `height`, three components, no wavelet levels and one
// empty packet for each component: a few dozen bytes the decoder must make an image of.
std::string Jpeg2000Declaring(int width, int height) {
  std::string j2k;
  // Values are written big-endian, as the codestream's markers and fields require.
  const auto u8 = [&](unsigned value) { j2k += static_cast<char>(value & 0xFF); };
  const auto u16 = [&](unsigned value) { u8(value >> 8), u8(value); };
  const auto u32 = [&](unsigned value) { u16(value >> 16), u16(value); };
  u16(0xFF4F);                                  // SOC
  // The SIZ length of 38 + 3 * 3 = 47 counts the fixed fields plus three bytes for each of the
  // three components. The image and the tile are both width x height, so the whole image is one
  // tile.
  u16(0xFF51), u16(38 + 3 * 3), u16(0);         // SIZ
  u32(static_cast<unsigned>(width)), u32(static_cast<unsigned>(height)), u32(0), u32(0);
  u32(static_cast<unsigned>(width)), u32(static_cast<unsigned>(height)), u32(0), u32(0);
  u16(3);
  for (int i = 0; i < 3; ++i) u8(7), u8(1), u8(1);
  u16(0xFF52), u16(12), u8(0), u8(0), u16(1), u8(0);  // COD: LRCP, one layer, no colour transform
  u8(0), u8(4), u8(4), u8(0), u8(1);                  // no levels, 64 x 64 blocks, reversible
  u16(0xFF5C), u16(4), u8(0x40), u8(0x40);            // QCD: no quantisation
  // The tile-part length of 12 + 2 + 3 = 17 covers this 12-byte SOT segment, the 2-byte SOD marker
  // and the three packet bytes after it.
  u16(0xFF90), u16(10), u16(0), u32(12 + 2 + 3), u8(0), u8(1);  // SOT
  u16(0xFF93), u8(0), u8(0), u8(0);                   // SOD, three empty packets
  u16(0xFFD9);                                        // EOC
  return j2k;
}
}  // namespace

void WriteHostilePdf(const std::string& path, HostilePdf kind, int layers) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>", pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  // With `image` set, the page names object 5 as Im0. Every page takes its content from object 4,
  // so each case below puts the content stream fourth and any image fifth.
  const auto page = [](const std::string& box, bool image) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox " + box +
           (image ? " /Resources << /XObject << /Im0 5 0 R >> >>" : "") + " /Contents 4 0 R >>";
  };
  const std::string draw = "q 612 0 0 792 0 0 cm /Im0 Do Q\n";
  // Each call builds the JPEG through a side file beside `path`, then wraps it as an image stream
  // whose dictionary declares the same size as the JPEG header.
  const auto jpeg = [&](int width, int height, bool progressive) {
    return PdfStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                      std::to_string(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                  SmallJpeg(path + ".jpg", width, height, progressive));
  };
  switch (kind) {
    case HostilePdf::ContentBomb:
      WritePdfObjects(path, {catalog, pages, page("[0 0 612 792]", true),
                             PdfStream(Filters(layers), Deflated(draw, 1500u << 20, layers)), jpeg(16, 16, false)});
      break;
    case HostilePdf::ObjectStreamBomb:
      WritePackedPdfObjects(path, {catalog, pages, page("[0 0 612 792]", true), PdfStream("", draw), jpeg(16, 16, false)},
                            3, 1u << 30, layers);
      break;
    case HostilePdf::NestedSaves: {
      std::string saves;
      // Five million "q " make 10 million bytes before deflating. This page has no image, only
      // this content.
      for (int i = 0; i < 5'000'000; ++i) saves += "q ";
      WritePdfObjects(path, {catalog, pages, page("[0 0 612 792]", false),
                             PdfStream(Filters(layers), Deflated(saves, 0, layers))});
      break;
    }
    case HostilePdf::Jpeg2000:
      // The page and the drawing are 1200 points square. The image declares 10000 x 10000 both in
      // its dictionary and in the codestream, though the codestream is a few dozen bytes.
      WritePdfObjects(path, {catalog, pages, page("[0 0 1200 1200]", true), PdfStream("", "q 1200 0 0 1200 0 0 cm /Im0 Do Q"),
                             PdfStream("/Type /XObject /Subtype /Image /Width 10000 /Height 10000 /Filter /JPXDecode",
                                       Jpeg2000Declaring(10000, 10000))});
      break;
    case HostilePdf::JpegUnderALine:
      WritePdfObjects(path, {catalog, pages, page("[0 0 1920 1800]", true),
                             PdfStream("", "q 1920 0 0 1800 0 0 cm /Im0 Do Q 0 0 m 1920 1800 l S"),
                             jpeg(16000, 15000, true)});
      break;
    case HostilePdf::ManyResources:
      // The image stream built by jpeg(16, 16, false) is passed in already wrapped and written as
      // object 5.
      WriteManyResourcesPdf(path, jpeg(16, 16, false), 2'000'000);
      break;
    case HostilePdf::HugeXrefStream:
      WriteXrefStreamPdf(path, {catalog, pages, page("[0 0 612 792]", true), PdfStream("", draw), jpeg(16, 16, false)},
                         50'000'000);
      break;
  }
}

void WriteCutShort(const std::string& from, const std::string& to, double share) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The kept length is truncated toward zero, so a share of 0.5 of 1001 bytes keeps 500. A share
  // above 1 lengthens the copy with zero bytes.
  bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
  std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Dividing by 1024 drops the remainder, so a peak of 2047 reports 1.
long PeakMegabytes() { return PeakResidentKb() / 1024; }

namespace {
// A field of a process's status in kB: VmRSS, what it holds now, or VmHWM, its peak so far.
long StatusKb(const std::string& status, const std::string& field) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    // The line must start with the field name and a colon. std::stol skips the spaces after it and
    // stops at " kB". A status file that cannot be opened, or lacks the field, gives 0.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;  // ended meanwhile
}

std::vector<long> Children() {
  std::vector<long> children;
  // Each thread of this process has its own children list, so every task's list is read to catch
  // children started from any thread.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (long pid = 0; in >> pid;) children.push_back(pid);
  }
  return children;
}
}  // namespace

// The sampler thread starts in the initialiser list. Because m_sampler is declared after the
// atomics, they are already initialised when Sample first runs; declaring it earlier would start
// the thread on uninitialised members.
ProcessTreePeak::ProcessTreePeak() : m_sampler([this] { Sample(); }) {}

ProcessTreePeak::~ProcessTreePeak() {
  // The sampler checks m_stop once per pass, so join waits at most one pass: about 2 ms plus the
  // /proc reads.
  m_stop = true;
  m_sampler.join();
}

void ProcessTreePeak::Sample() {
  while (!m_stop) {
    // Each pass adds this process's current resident size to that of every child seen in the same
    // pass, giving one point of the combined total. The children's own peaks are taken separately,
    // from VmHWM.
    long kb = StatusKb("/proc/self/status", "VmRSS");
    const std::vector<long> children = Children();
    for (const long pid : children) {
      const std::string status = "/proc/" + std::to_string(pid) + "/status";
      kb += StatusKb(status, "VmRSS");
      // Only this thread writes the three counters, so loading and then storing the maximum loses
      // no update; other threads only read them.
      m_sampledChild = std::max(m_sampledChild.load(), StatusKb(status, "VmHWM"));
    }
    m_together = std::max(m_together.load(), kb);
    m_mostChildren = std::max(m_mostChildren.load(), static_cast<int>(children.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool ProcessTreePeak::WaitForNoChildren(int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The list is polled every 10 ms. The deadline is checked only while children remain, so an
  // empty list returns true at once, even when seconds is 0.
  while (!Children().empty()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

long ProcessTreePeak::LargestChildMegabytes() const {
  rusage usage{};
  // On Linux, ru_maxrss for RUSAGE_CHILDREN is in kilobytes. It is the peak of the largest child
  // already waited for, not a sum.
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss / 1024;
}
