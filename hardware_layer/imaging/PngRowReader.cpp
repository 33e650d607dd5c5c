/*
 * Reads a PNG's header at Open, refusing sizes ImageReader::SizeAllowed rejects and taking the
 * resolution from the pHYs chunk through a second, low-level read of the file. The whole image is
 * then decoded into m_pixels at the first ReadRow, and rows are copied out of that buffer in
 * order. Rewind only restarts the row counter over the held pixels.
 */
#include "imaging/PngRowReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "imaging/ImageReader.h"

namespace fenrowe {

namespace {
// libpng must not return from an error handler: jumping back to the setjmp in ReadPngDensity makes
// it return false.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped, so libpng prints nothing.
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

void ReadPngResolution(const std::string& path, ImageSize& size) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  png_uint_32 x = 0, y = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  // A unit-less pHYs gives only the pixels' aspect ratio, no resolution.
  if (!file || !ReadPngDensity(file.get(), x, y, unit) || unit != PNG_RESOLUTION_METER || x == 0 || y == 0) return;
  // pHYs counts pixels per metre: 11811 per metre times 0.0254 comes to about 300 dpi.
  constexpr double kInchesPerMetre = 0.0254;
  size.dpiX = x * kInchesPerMetre;
  size.dpiY = y * kInchesPerMetre;
}

struct Image {
  png_image image{};
  ~Image() { png_image_free(&image); }
};
}  // namespace

std::unique_ptr<PngRowReader> PngRowReader::Open(const std::string& path, std::string& error) {
  Image header;
  header.image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&header.image, path.c_str())) {
    error = path + ": " + header.image.message;
    return nullptr;
  }
  // Checked on the header alone, before any pixel memory is taken.
  if (!ImageReader::SizeAllowed(header.image.width, header.image.height)) {
    error = path + ": image too large";
    return nullptr;
  }
  ImageSize size{static_cast<int>(header.image.width), static_cast<int>(header.image.height), 0, 0};
  ReadPngResolution(path, size);
  return std::unique_ptr<PngRowReader>(new PngRowReader(size, path));
}

std::size_t PngRowReader::HeldBytes() const {
  return static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_size.height) * 3;
}

// The header image of Open was freed when Open returned, so the file is read again. A width or
// height that differs means the file was replaced since Open.
bool PngRowReader::Decode() {
  Image png;
  png.image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png.image, m_path.c_str())) return Fail(m_path + ": " + png.image.message);
  if (static_cast<int>(png.image.width) != m_size.width || static_cast<int>(png.image.height) != m_size.height)
    return Fail(m_path + ": the file changed while it was read");
  png.image.format = PNG_FORMAT_RGB;
  // Filled with white, at the size HeldBytes reported to the page budget.
  m_pixels.assign(HeldBytes(), 255);
  // Transparent parts are composed on white, like paper behind a transparency.
  const png_color white{255, 255, 255};
  // A row stride of 0 lets libpng lay the rows out packed, width * 3 bytes each.
  if (!png_image_finish_read(&png.image, &white, m_pixels.data(), 0, nullptr)) {
    m_pixels.clear();
    return Fail(m_path + ": " + png.image.message);
  }
  return true;
}

bool PngRowReader::ReadRow(std::uint8_t* rgb) {
  // Decoded lazily at the first row. After a failed decode m_pixels stays empty, so a later call
  // tries again.
  if (m_pixels.empty() && !Decode()) return false;
  if (m_next >= m_size.height) return Fail(m_path + ": read past the last row");
  const std::size_t bytes = static_cast<std::size_t>(m_size.width) * 3;
  std::memcpy(rgb, m_pixels.data() + static_cast<std::size_t>(m_next++) * bytes, bytes);
  return true;
}

// The decoded pixels stay held, so starting over costs nothing.
bool PngRowReader::Rewind() {
  m_next = 0;
  return true;
}

}  // namespace fenrowe
