/*
 * Writes a test PDF of A4 pages that all share one content stream, one photo and one font, so each
 * added page costs only a small page object while still rendering text and a picture. Object
 * numbers follow push order: with 4 pages, 1 is the catalog, 2 the page tree, 3 to 6 the pages, 7
 * the content, 8 the photo and 9 the font.
 */
#include "PdfSheets.h"

#include <zlib.h>

#include <vector>

#include "ImageFiles.h"

namespace {
std::string PageContent() {
  std::string content = "0.12 0.12 0.16 rg\n";
  // 26 lines from y 770 down to 270, each underlined by a 0.5-point bar 4 points below its
  // baseline.
  for (int line = 0; line < 26; ++line) {
    const int y = 770 - line * 20;
    content += "BT /F1 10 Tf 72 " + std::to_string(y) + " Td (Lorem ipsum dolor sit amet, consectetur adipiscing " +
               "elit, sed do eiusmod tempor incididunt ut labore.) Tj ET\n";
    content += "72 " + std::to_string(y - 4) + " 450 0.5 re f\n";
  }
  // Draws the shared image 288 x 168 points at (72, 60), below the last text line.
  return content + "q 288 0 0 168 72 60 cm /Im0 Do Q\n";
}

std::string DeflatedPhoto(int width, int height) {
  std::string photo(static_cast<std::size_t>(width) * height * 3, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      char* p = &photo[(static_cast<std::size_t>(y) * width + x) * 3];
      // Red steps with x and green with y, repeating every 256 pixels; the 1200 x 700 photo is
      // 2,520,000 raw bytes.
      p[0] = static_cast<char>(x % 256), p[1] = static_cast<char>(y % 256), p[2] = static_cast<char>(128);
    }
  }
  // The buffer is sized for the worst case, then cut to the size compress reports.
  uLongf packedSize = compressBound(photo.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(photo.data()),
           photo.size());
  packed.resize(packedSize);
  return packed;
}
}  // namespace

void WritePdfSheets(const std::string& path, int pages) {
  constexpr int kPhotoWidth = 1200, kPhotoHeight = 700;
  // Objects 1 and 2 are the catalog and the page tree, the pages follow, then what they share.
  const int content = pages + 3, photo = pages + 4, font = pages + 5;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(i + 3) + " 0 R ";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
  for (int i = 0; i < pages; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.3 841.9] /Resources << /Font << /F1 " +
                      std::to_string(font) + " 0 R >> /XObject << /Im0 " + std::to_string(photo) +
                      " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
  }
  objects.push_back(PdfStream("", PageContent()));
  objects.push_back(PdfStream("/Type /XObject /Subtype /Image /Width " + std::to_string(kPhotoWidth) + " /Height " +
                                  std::to_string(kPhotoHeight) +
                                  " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                              DeflatedPhoto(kPhotoWidth, kPhotoHeight)));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  WritePdfObjects(path, objects);
}
