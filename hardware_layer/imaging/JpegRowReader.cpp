/*
 * Decodes JPEG rows through libjpeg and turns its fatal errors into return values: each libjpeg
 * call runs inside a small function that sets the jump point first, and ErrorExit formats the
 * message and jumps back there. Open reads the header, checks the size and component count and
 * takes the density. Start begins decompression on the first ReadRow, and each ReadRow decodes one
 * scanline, converting CMYK to RGB through a spare row. The Decoder owns the libjpeg object and
 * the file and frees both in its destructor.
 */
#include "imaging/JpegRowReader.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "imaging/ImageReader.h"

namespace fenrowe {

// Kept apart from C++ objects with destructors where libjpeg may jump out of a call.
struct JpegRowReader::Decoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  char warning[JMSG_LENGTH_MAX] = {};
  std::FILE* file = nullptr;
  // created keeps the destructor from destroying an object that was never made; started tells
  // ReadRow whether decompression has begun.
  bool created = false;
  bool started = false;
  bool cmyk = false;
  std::vector<std::uint8_t> cmykRow;

  ~Decoder() {
    if (created) jpeg_destroy_decompress(&info);
    if (file) std::fclose(file);
  }
};

namespace {
using Decoder = JpegRowReader::Decoder;

// libjpeg expects its error exit never to return, so this jumps back to the setjmp of the call in
// progress, leaving the text in message.
void ErrorExit(j_common_ptr info) {
  auto* decoder = static_cast<Decoder*>(info->client_data);
  info->err->format_message(info, decoder->message);
  std::longjmp(decoder->jump, 1);
}

// Warnings (a file cut short, corrupt data that was skipped) are kept, not printed.
void EmitMessage(j_common_ptr info, int level) {
  // Negative levels are warnings; trace messages are dropped. Every warning is counted, but only
  // the first one's text is kept.
  if (level >= 0) return;
  auto* decoder = static_cast<Decoder*>(info->client_data);
  if (info->err->num_warnings++ == 0) info->err->format_message(info, decoder->warning);
}

// Reads from the open file, or else from the bytes in memory.
bool ReadHeader(Decoder& d, const std::uint8_t* bytes, std::size_t size) {
  d.info.err = jpeg_std_error(&d.manager);
  d.manager.error_exit = ErrorExit;
  d.manager.emit_message = EmitMessage;
  d.info.client_data = &d;
  // Any failure in the calls below returns here with false; the text is then in d.message.
  if (setjmp(d.jump)) return false;
  jpeg_create_decompress(&d.info);
  d.created = true;
  // Caps what libjpeg's memory manager may take, such as the coefficient buffer of a progressive
  // file.
  d.info.mem->max_memory_to_use = ImageReader::kMaxDecoderBytes;
  if (d.file)
    jpeg_stdio_src(&d.info, d.file);
  else
    jpeg_mem_src(&d.info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&d.info, TRUE);
  // libjpeg turns YCCK into CMYK but neither into RGB: that step is done here.
  d.cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  // Grey and YCbCr files are both decoded to RGB, so every row that is not CMYK comes out as width
  // * 3 bytes.
  d.info.out_color_space = d.cmyk ? JCS_CMYK : JCS_RGB;
  return true;
}

bool StartDecoding(Decoder& d) {
  if (setjmp(d.jump)) return false;
  jpeg_start_decompress(&d.info);
  return true;
}

bool ReadScanline(Decoder& d, JSAMPROW row) {
  if (setjmp(d.jump)) return false;
  jpeg_read_scanlines(&d.info, &row, 1);
  return true;
}

// Adobe's CMYK JPEGs (those with an APP14 marker) store 255 for no ink, others 0.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    // The share of the paper's light each ink lets through.
    const unsigned black = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
      // Each channel is the product of two transmitted shares scaled to 0..255: uninverted C = 0
      // and K = 128 give ink 255 and black 127, so (255 * 127 + 127) / 255 = 127.
      rgb[c] = static_cast<std::uint8_t>((ink * black + 127) / 255);
    }
  }
}
}  // namespace

std::unique_ptr<JpegRowReader> JpegRowReader::Open(const std::string& path, std::string& error) {
  auto decoder = std::make_unique<Decoder>();
  decoder->file = std::fopen(path.c_str(), "rbe");
  if (!decoder->file) {
    error = "cannot open " + path;
    return nullptr;
  }
  // File and memory input share one path: ReadHeader uses the file when it is set and ignores the
  // null byte pointer.
  return Open(std::move(decoder), nullptr, 0, path, error);
}

std::unique_ptr<JpegRowReader> JpegRowReader::Open(const std::uint8_t* bytes, std::size_t size,
                                                   const std::string& name, std::string& error) {
  return Open(std::make_unique<Decoder>(), bytes, size, name, error);
}

std::unique_ptr<JpegRowReader> JpegRowReader::Open(std::unique_ptr<Decoder> decoder, const std::uint8_t* bytes,
                                                   std::size_t size, const std::string& name, std::string& error) {
  if (!ReadHeader(*decoder, bytes, size)) {
    error = name + ": " + decoder->message;
    return nullptr;
  }
  const jpeg_decompress_struct& info = decoder->info;
  const int components = info.num_components;
  if (!ImageReader::SizeAllowed(info.image_width, info.image_height) ||
      !(components == 1 || components == 3 || (decoder->cmyk && components == 4))) {
    error = name + ": unsupported JPEG size or colours";
    return nullptr;
  }
  ImageSize image{static_cast<int>(info.image_width), static_cast<int>(info.image_height), 0, 0};
  // Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 per cm becomes 299.72 dpi; unit
  // 0 leaves the resolution at 0, unknown.
  if (info.density_unit == 1 || info.density_unit == 2) {
    const double perInch = info.density_unit == 1 ? 1.0 : 2.54;
    image.dpiX = info.X_density * perInch;
    image.dpiY = info.Y_density * perInch;
  }
  // libjpeg writes its four bytes a pixel here, and CmykToRgb then fills the caller's row.
  if (decoder->cmyk) decoder->cmykRow.resize(static_cast<std::size_t>(image.width) * 4);
  std::unique_ptr<JpegRowReader> reader(new JpegRowReader(image, std::move(decoder)));
  reader->m_path = name;
  return reader;
}

int JpegRowReader::Components() const { return m_decoder->info.num_components; }

JpegRowReader::JpegRowReader(const ImageSize& size, std::unique_ptr<Decoder> decoder)
    : RowReader(size), m_decoder(std::move(decoder)) {}

JpegRowReader::~JpegRowReader() = default;

std::size_t JpegRowReader::HeldBytes() const {
  const jpeg_decompress_struct& info = m_decoder->info;
  // A progressive (or multi-scan) file is decoded into coefficients of the whole image first.
  if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info))) return 0;
  std::size_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    bytes += static_cast<std::size_t>(component.width_in_blocks) * component.height_in_blocks * DCTSIZE2 *
             sizeof(JCOEF);
  }
  return bytes;
}

bool JpegRowReader::Start() {
  Decoder& d = *m_decoder;
  if (!StartDecoding(d)) return Fail(m_path + ": " + d.message);
  d.started = true;
  // The output must match the size checked in Open and give 4 components for CMYK or 3 otherwise.
  if (static_cast<int>(d.info.output_width) != m_size.width || static_cast<int>(d.info.output_height) != m_size.height ||
      d.info.output_components != (d.cmyk ? 4 : 3))
    return Fail(m_path + ": unsupported JPEG size or colours");
  return true;
}

bool JpegRowReader::ReadRow(std::uint8_t* rgb) {
  Decoder& d = *m_decoder;
  // Decompression starts with the first row asked for, not in Open.
  if (!d.started && !Start()) return false;
  if (d.info.output_scanline >= d.info.output_height) return Fail(m_path + ": read past the last row");
  JSAMPROW row = d.cmyk ? d.cmykRow.data() : rgb;
  if (!ReadScanline(d, row)) return Fail(m_path + ": " + d.message);
  if (d.cmyk) CmykToRgb(row, rgb, m_size.width, d.info.saw_Adobe_marker);
  // Once any warning has occurred, the first one's text is passed to Warn with this and every
  // later row.
  if (d.manager.num_warnings > 0) Warn(d.warning);
  return true;
}

}  // namespace fenrowe
