#include "imaging/ImageReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page.h>
#include <poppler-page-renderer.h>

namespace fenrowe {

namespace {
enum class Format { Unknown, Jpeg, Png, Tiff, Pdf };

Format Detect(const std::string& path) {
  unsigned char head[8] = {};
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return Format::Unknown;
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
  if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::Png;
  if (got >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) return Format::Tiff;
  if (got >= 5 && std::memcmp(head, "%PDF-", 5) == 0) return Format::Pdf;
  return Format::Unknown;
}

bool SizeAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= ImageReader::kMaxSide && height <= ImageReader::kMaxSide &&
         width * height <= ImageReader::kMaxPixels;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Adobe's CMYK JPEGs (those with an APP14 marker) store 255 for no ink, others 0.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    // The share of the paper's light each ink lets through.
    const unsigned black = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
      rgb[c] = static_cast<std::uint8_t>((ink * black + 127) / 255);
    }
  }
}

// Kept apart from C++ objects with destructors so that the error jump skips none; `cmykRow`
// is the caller's scratch row for CMYK and YCCK files.
bool DecodeJpeg(std::FILE* file, Raster& raster, std::vector<std::uint8_t>& cmykRow, JpegError& error) {
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // libjpeg turns YCCK into CMYK but neither into RGB: that step is done here.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  if (!SizeAllowed(info.output_width, info.output_height) || info.output_components != (cmyk ? 4 : 3)) {
    std::snprintf(error.message, sizeof error.message, "unsupported JPEG size or colours");
    jpeg_destroy_decompress(&info);
    return false;
  }
  const int width = static_cast<int>(info.output_width);
  raster.Allocate(width, static_cast<int>(info.output_height), 255);
  if (cmyk) cmykRow.resize(static_cast<std::size_t>(width) * 4);
  if (info.density_unit == 1 || info.density_unit == 2) {
    const double perInch = info.density_unit == 1 ? 1.0 : 2.54;
    raster.dpiX = info.X_density * perInch;
    raster.dpiY = info.Y_density * perInch;
  }
  while (info.output_scanline < info.output_height) {
    std::uint8_t* out = raster.Row(static_cast<int>(info.output_scanline));
    JSAMPROW row = cmyk ? cmykRow.data() : out;
    jpeg_read_scanlines(&info, &row, 1);
    if (cmyk) CmykToRgb(row, out, width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The pHYs chunk, read before the image data; false when the file states no resolution.
bool ReadPngDensity(std::FILE* file, png_uint_32& x, png_uint_32& y, int& unit) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const bool stated = png_get_pHYs(png, info, &x, &y, &unit) != 0;
  png_destroy_read_struct(&png, &info, nullptr);
  return stated;
}

void ReadPngResolution(const std::string& path, Raster& raster) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  png_uint_32 x = 0, y = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  // A unit-less pHYs gives only the pixels' aspect ratio, no resolution.
  if (!file || !ReadPngDensity(file.get(), x, y, unit) || unit != PNG_RESOLUTION_METER || x == 0 || y == 0) return;
  constexpr double kInchesPerMetre = 0.0254;
  raster.dpiX = x * kInchesPerMetre;
  raster.dpiY = y * kInchesPerMetre;
}
}  // namespace

bool ImageReader::IsPageImage(const std::string& path) { return Detect(path) != Format::Unknown; }

bool ImageReader::IsPdf(const std::string& path) { return Detect(path) == Format::Pdf; }

std::optional<Raster> ImageReader::Read(const std::string& path, int page, int pdfDpi, std::string& error) {
  switch (Detect(path)) {
    case Format::Jpeg: return ReadJpeg(path, error);
    case Format::Png: return ReadPng(path, error);
    case Format::Tiff: return ReadTiff(path, page, error);
    case Format::Pdf: return ReadPdf(path, page, pdfDpi, error);
    case Format::Unknown: break;
  }
  error = "not a JPEG, PNG, TIFF or PDF file: " + path;
  return std::nullopt;
}

std::optional<Raster> ImageReader::ReadJpeg(const std::string& path, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  if (!file) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  Raster raster;
  std::vector<std::uint8_t> cmykRow;
  auto jpegError = std::make_unique<JpegError>();
  if (!DecodeJpeg(file.get(), raster, cmykRow, *jpegError)) {
    error = path + ": " + jpegError->message;
    return std::nullopt;
  }
  return raster;
}

std::optional<Raster> ImageReader::ReadPng(const std::string& path, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    return std::nullopt;
  }
  if (!SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    error = path + ": image too large";
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  Raster raster;
  raster.Allocate(static_cast<int>(image.width), static_cast<int>(image.height), 255);
  // Transparent parts are composed on white, like paper behind a transparency.
  const png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, raster.pixels.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  ReadPngResolution(path, raster);
  return raster;
}

std::optional<Raster> ImageReader::ReadTiff(const std::string& path, int page, std::string& error) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
  uint32_t width = 0, height = 0;
  if (tiff && (page < 0 || !TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(page)))) {
    error = "cannot find page " + std::to_string(page + 1) + " of TIFF " + path;
    return std::nullopt;
  }
  if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || !SizeAllowed(width, height)) {
    error = "cannot read TIFF " + path;
    return std::nullopt;
  }
  std::vector<uint32_t, MappedAllocator<uint32_t>> rgba(static_cast<std::size_t>(width) * height);
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
    error = "cannot decode TIFF " + path;
    return std::nullopt;
  }
  Raster raster;
  raster.Allocate(static_cast<int>(width), static_cast<int>(height), 255);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    raster.pixels[i * 3] = static_cast<std::uint8_t>(TIFFGetR(rgba[i]));
    raster.pixels[i * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(rgba[i]));
    raster.pixels[i * 3 + 2] = static_cast<std::uint8_t>(TIFFGetB(rgba[i]));
  }
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yres) &&
      unit != RESUNIT_NONE) {
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    raster.dpiX = xres * perInch;
    raster.dpiY = yres * perInch;
  }
  return raster;
}

int ImageReader::PageCount(const std::string& path) {
  switch (Detect(path)) {
    case Format::Jpeg:
    case Format::Png: return 1;
    case Format::Tiff: {
      std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
      return tiff ? static_cast<int>(TIFFNumberOfDirectories(tiff.get())) : 0;
    }
    case Format::Pdf: {
      std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
      return (document && !document->is_locked()) ? document->pages() : 0;
    }
    case Format::Unknown: break;
  }
  return 0;
}

std::optional<Raster> ImageReader::ReadPdf(const std::string& path, int pageIndex, int dpi, std::string& error) {
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (!document || document->is_locked() || pageIndex < 0 || pageIndex >= document->pages()) {
    error = "cannot open page " + std::to_string(pageIndex + 1) + " of PDF " + path;
    return std::nullopt;
  }
  std::unique_ptr<poppler::page> page(document->create_page(pageIndex));
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_argb32);
  const poppler::image image = page ? renderer.render_page(page.get(), dpi, dpi) : poppler::image();
  if (!image.is_valid() || !SizeAllowed(image.width(), image.height())) {
    error = "cannot render page " + std::to_string(pageIndex + 1) + " of PDF " + path;
    return std::nullopt;
  }
  Raster raster;
  raster.Allocate(image.width(), image.height(), 255);
  raster.dpiX = raster.dpiY = dpi;
  for (int y = 0; y < image.height(); ++y) {
    // ARGB32 is stored as B, G, R, A bytes on little-endian machines.
    const auto* in =
        reinterpret_cast<const std::uint8_t*>(image.const_data()) + static_cast<std::size_t>(y) * image.bytes_per_row();
    std::uint8_t* out = raster.Row(y);
    for (int x = 0; x < image.width(); ++x) {
      out[x * 3] = in[x * 4 + 2];
      out[x * 3 + 1] = in[x * 4 + 1];
      out[x * 3 + 2] = in[x * 4];
    }
  }
  return raster;
}

}  // namespace fenrowe
