// Page images for the feeder and decoders for the files the scanner writes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Square {
  int x, y, size;
  std::uint8_t r, g, b;
};

// An RGB PNG of one colour with optional squares painted on it.
void WritePng(const std::string& path, int width, int height, std::uint8_t level,
              const std::vector<Square>& squares = {});

// The same with its resolution stated in a pHYs chunk.
void WritePngAtDpi(const std::string& path, int width, int height, std::uint8_t level, int dpi,
                   const std::vector<Square>& squares = {});

// A grey TIFF with one page for each level, each stating `dpi`, with squares on every page.
void WriteTiffPages(const std::string& path, int width, int height, const std::vector<std::uint8_t>& levels, int dpi,
                    const std::vector<Square>& squares = {});

// How a four-colour JPEG stores its ink: as Adobe does (APP14 marker, 255 = no ink), the
// same in YCCK, or plain (no marker, 0 = no ink).
enum class CmykKind { AdobeCmyk, AdobeYcck, PlainCmyk };
// A four-colour JPEG of one ink (C, M, Y, K; 255 = full ink), declaring `dpi`.
void WriteCmykJpeg(const std::string& path, int width, int height, CmykKind kind,
                   const std::array<std::uint8_t, 4>& ink, int dpi);

// A colour JPEG whose rows `paint` fills (width * 3 RGB bytes), declaring `dpi` in its header.
void WriteJpeg(const std::string& path, int width, int height, int dpi,
               const std::function<void(int y, std::uint8_t* row)>& paint);
// A colour JPEG of one level with squares, declaring `dpi` in its header.
void WriteJpeg(const std::string& path, int width, int height, std::uint8_t level, int dpi,
               const std::vector<Square>& squares = {});

struct DecodedImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // as stored: 1 grey, 3 colour
  int bitDepth = 8;
  std::vector<std::uint8_t> grey;  // one byte a pixel, expanded to 0..255
  std::uint8_t At(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
};

// Decodes by extension (.jpg, .png, .bmp: header only for BMP).
DecodedImage Decode(const std::string& path);

// A one-page PDF whose resources name the JPEG file `jpeg` (as is, filtered by DCTDecode) as
// the images /Im0 and /Im1, Helvetica as the font /F1, and an ICC profile of three components as
// object 7 0 R.
struct JpegPdfPage {
  std::string mediaBox;       // "[0 0 72 48]"
  std::string content;        // the page's content stream
  int width = 0, height = 0;  // the image's declared size
  std::string colourSpace = "/DeviceRGB";
  std::string imageKeys;  // more entries of the image's dictionary
  std::string pageKeys;   // more entries of the page's dictionary (/Rotate, /CropBox)
};
// A stream object of a PDF: its dictionary's keys, its length and its bytes.
std::string PdfStream(const std::string& dict, const std::string& bytes);
// A PDF of objects numbered from 1, the first the catalog, with a cross-reference table.
void WritePdfObjects(const std::string& path, const std::vector<std::string>& objects);
void WriteJpegPdf(const std::string& path, const std::string& jpeg, const JpegPdfPage& page);
