/*
 * Writes test images (RGB JPEG and PNG, multi-page grey TIFF, single-colour CMYK JPEG) and small
 * hand-built PDFs, and decodes output images back to grey pixels for checks. The RGB writers and
 * the TIFF writer share Paint, which fills an RGB buffer with one grey level and paints coloured
 * squares over it; the TIFF writer keeps only the first channel. PdfStream and WritePdfObjects
 * assemble uncompressed PDFs with a classic cross-reference table. WriteJpegPdf uses them to wrap
 * a JPEG file as a one-page PDF with fixed object numbers. Decode chooses a reader by file
 * extension.
 */
#include "ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {
// Every channel starts at `level`, so the background is grey. Squares are painted in order, later
// ones over earlier ones, and are clipped at the right and bottom edges. In an image 4 pixels
// wide, a square at x 1, y 0 starts at byte (0 * 4 + 1) * 3 = 3.
std::vector<std::uint8_t> Paint(int width, int height, std::uint8_t level, const std::vector<Square>& squares) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, level);
  for (const Square& s : squares) {
    for (int y = s.y; y < s.y + s.size && y < height; ++y) {
      for (int x = s.x; x < s.x + s.size && x < width; ++x) {
        std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = s.r, p[1] = s.g, p[2] = s.b;
      }
    }
  }
  return pixels;
}
}  // namespace

void WriteJpeg(const std::string& path, int width, int height, int dpi,
               const std::function<void(int y, std::uint8_t* row)>& paint) {
  // One row buffer is reused for every scanline, so paint must fill all width * 3 RGB bytes for
  // row y on each call.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  // Density unit 1 means dots per inch in the JFIF header, so the X and Y densities carry `dpi`
  // directly, cast to 16 bits.
  info.density_unit = 1;
  info.X_density = info.Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Rows are requested in order from 0 to height - 1, one at a time, as libjpeg consumes them.
    paint(static_cast<int>(info.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

void WriteJpeg(const std::string& path, int width, int height, std::uint8_t level, int dpi,
               const std::vector<Square>& squares) {
  const std::vector<std::uint8_t> pixels = Paint(width, height, level, squares);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  WriteJpeg(path, width, height, dpi, [&](int y, std::uint8_t* row) {
    // Row y starts y * width * 3 bytes into the painted buffer.
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * y), rowBytes, row);
  });
}

void WritePng(const std::string& path, int width, int height, std::uint8_t level, const std::vector<Square>& squares) {
  std::vector<std::uint8_t> pixels = Paint(width, height, level, squares);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 lets libpng derive the stride from the width and format, that is width * 3.
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + path);
}

void WritePngAtDpi(const std::string& path, int width, int height, std::uint8_t level, int dpi,
                   const std::vector<Square>& squares) {
  std::vector<std::uint8_t> pixels = Paint(width, height, level, squares);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // pHYs stores pixels per metre, so dpi is divided by 0.0254 and rounded. 300 dpi gives 11811.02
  // + 0.5, stored as 11811.
  const auto perMetre = static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Rows are written straight from the painted buffer, width * 3 bytes apart, with no interlacing.
  for (int y = 0; y < height; ++y) png_write_row(png, &pixels[static_cast<std::size_t>(y) * width * 3]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void WriteTiffPages(const std::string& path, int width, int height, const std::vector<std::uint8_t>& levels, int dpi,
                    const std::vector<Square>& squares) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + path);
  // Each level becomes one page: its tags are set, its rows written, and TIFFWriteDirectory closes
  // the page so the next tags start a new directory.
  for (const std::uint8_t level : levels) {
    const std::vector<std::uint8_t> rgb = Paint(width, height, level, squares);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip per page holds all of its rows.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      // Only the red byte of each painted pixel is kept as the grey sample, so a square shows as
      // its r value. On level 200, a square with r 10 becomes grey 10.
      for (int x = 0; x < width; ++x) row[x] = rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

void WriteCmykJpeg(const std::string& path, int width, int height, CmykKind kind,
                   const std::array<std::uint8_t, 4>& ink, int dpi) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  // AdobeYcck has libjpeg convert the CMYK input to YCCK before encoding; the other kinds are
  // stored as CMYK.
  if (kind == CmykKind::AdobeYcck) jpeg_set_colorspace(&info, JCS_YCCK);
  info.write_Adobe_marker = kind != CmykKind::PlainCmyk;
  info.density_unit = 1;
  info.X_density = info.Y_density = static_cast<UINT16>(dpi);
  std::array<std::uint8_t, 4> stored = ink;
  // Adobe-marked files hold CMYK inverted, so the ink is stored as 255 minus each value: ink 0, 0,
  // 0, 255 becomes 255, 255, 255, 0. PlainCmyk keeps the values as given and writes no Adobe
  // marker.
  if (kind != CmykKind::PlainCmyk) {
    for (auto& value : stored) value = static_cast<std::uint8_t>(255 - value);
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  // Every pixel holds the same four bytes, so this one row serves for the whole image.
  for (int x = 0; x < width; ++x) std::copy(stored.begin(), stored.end(), row.begin() + x * 4);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

namespace {
DecodedImage DecodeJpeg(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path);
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  DecodedImage image;
  // channels records the file's own component count before the output is switched to grey. It
  // therefore says 3 for a colour JPEG, although grey holds one byte per pixel.
  image.channels = info.num_components;
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.grey.resize(static_cast<std::size_t>(image.width) * image.height);
  while (info.output_scanline < info.output_height) {
    // Each scanline is decoded straight into its place in grey.
    JSAMPROW row = &image.grey[static_cast<std::size_t>(info.output_scanline) * image.width];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return image;
}

DecodedImage DecodePng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  DecodedImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  // channels comes from the file's own format before libpng is told to convert to one grey byte
  // per pixel.
  decoded.channels = (image.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
  image.format = PNG_FORMAT_GRAY;
  decoded.grey.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.grey.data(), 0, nullptr))
    throw std::runtime_error("cannot decode " + path);
  // The bit depth sits in the IHDR chunk at byte 24.
  std::ifstream in(path, std::ios::binary);
  // The eight-byte signature, then the IHDR chunk's length, type, width and height, take 8 + 4 + 4
  // + 4 + 4 = 24 bytes, so head[24] is the bit depth.
  char head[25] = {};
  in.read(head, sizeof head);
  decoded.bitDepth = static_cast<unsigned char>(head[24]);
  return decoded;
}

DecodedImage DecodeBmpHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[30] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (head[0] != 'B' || head[1] != 'M') throw std::runtime_error("not a BMP: " + path);
  // The header fields are little-endian: width at byte 18, height at 22 and bit count at 28. Only
  // the header is read, so grey stays empty. channels is 3 for 24 bits and 1 for every other
  // depth.
  auto le32 = [&](int at) { return head[at] | head[at + 1] << 8 | head[at + 2] << 16 | head[at + 3] << 24; };
  DecodedImage image;
  image.width = le32(18);
  image.height = le32(22);
  image.bitDepth = head[28] | head[29] << 8;
  image.channels = image.bitDepth == 24 ? 3 : 1;
  return image;
}
}  // namespace

DecodedImage Decode(const std::string& path) {
  // The extension is whatever follows the last dot, compared case-sensitively, and a path without
  // a dot yields the whole path. Anything other than "jpg" or "png" goes to the BMP reader, which
  // throws unless the file starts with BM.
  const std::string extension = path.substr(path.rfind('.') + 1);
  if (extension == "jpg") return DecodeJpeg(path);
  if (extension == "png") return DecodePng(path);
  return DecodeBmpHeader(path);
}

std::string PdfStream(const std::string& dict, const std::string& bytes) {
  // Length counts only `bytes`; the newlines after "stream" and before "endstream" lie outside it.
  // An empty dict gives "<<  /Length n >>".
  return "<< " + dict + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

// Objects are numbered from 1 by their position, and the trailer's Root is object 1, so the first
// object must be the catalog.
void WritePdfObjects(const std::string& path, const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The count includes the free object 0, and each entry below is 20 bytes long, as the table
  // requires.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

void WriteJpegPdf(const std::string& path, const std::string& jpeg, const JpegPdfPage& page) {
  // The whole JPEG is read into memory and placed unchanged in a DCTDecode image stream. The
  // declared width and height come from `page`, not from the file.
  std::ifstream in(jpeg, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Object numbers are fixed: the page (3) points to content 4, to image 5 as both Im0 and Im1,
  // and to font 6. Object 7 is referenced only if page.colourSpace, pageKeys or imageKeys name it.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + page.mediaBox + " " + page.pageKeys +
          " /Resources << /XObject << /Im0 5 0 R /Im1 5 0 R >> /Font << /F1 6 0 R >> >> /Contents 4 0 R >>",
      PdfStream("", page.content),
      PdfStream("/Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
                 std::to_string(page.height) + " /ColorSpace " + page.colourSpace +
                 " /BitsPerComponent 8 /Filter /DCTDecode " + page.imageKeys,
             data),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      PdfStream("/N 3", "not a profile"),
  };
  WritePdfObjects(path, {std::begin(objects), std::end(objects)});
}
