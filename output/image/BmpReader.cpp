/*
 * Parses a BMP's file and DIB headers and checks that every row fits in the file. It then returns
 * rows in top-to-bottom order, seeking to each stored row. Palette images are expanded through a
 * table, giving one byte per pixel for an all-grey palette and three otherwise. 24-bit rows are
 * swapped from BGR to RGB, and 16- and 32-bit pixels are scaled per channel from their bit masks
 * to 0..255. Open returns null whenever any header check fails.
 */
#include "output/image/BmpReader.h"

#include <bit>
#include <sys/stat.h>

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Each side is limited to 2^20 pixels, which keeps the stride and offset arithmetic within 64
// bits.
constexpr uint32_t kMaxSide = 1u << 20;
constexpr double kInchesPerMetre = 0.0254;

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

bool ReadExactly(std::FILE* file, uint8_t* buffer, std::size_t size) {
  return std::fread(buffer, 1, size, file) == size;
}

}  // namespace

std::unique_ptr<BmpReader> BmpReader::Open(const std::string& path) {
  std::unique_ptr<BmpReader> reader(new BmpReader);
  if (!reader->ReadHeader(path)) return nullptr;
  return reader;
}

BmpReader::~BmpReader() {
  if (m_file) std::fclose(m_file);
}

bool BmpReader::ReadHeader(const std::string& path) {
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) return false;
  // Reads the 14-byte file header together with the DIB header's 4-byte size field in one go.
  uint8_t fileHeader[kFileHeaderBytes + 4];
  if (!ReadExactly(m_file, fileHeader, sizeof fileHeader) || fileHeader[0] != 'B' || fileHeader[1] != 'M') return false;
  m_dataOffset = Le32(fileHeader + 10);
  const uint32_t headerSize = Le32(fileHeader + 14);
  // Sizes above 1024 are rejected, which bounds the header buffer.
  if (headerSize < kCoreHeaderBytes || headerSize > 1024) return false;
  std::vector<uint8_t> header(headerSize);
  // The size field already read is copied in, so header offsets follow the DIB header's own
  // layout.
  std::copy(fileHeader + 14, fileHeader + 18, header.begin());
  if (!ReadExactly(m_file, header.data() + 4, headerSize - 4)) return false;

  int64_t width = 0, height = 0;
  uint32_t compression = kBiRgb;
  // The 12-byte core header holds unsigned 16-bit sides and no resolution or compression fields.
  if (headerSize == kCoreHeaderBytes) {
    width = Le16(&header[4]);
    height = Le16(&header[6]);
    m_bits = static_cast<int>(Le16(&header[10]));
  } else {
    if (headerSize < kInfoHeaderBytes) return false;
    width = static_cast<int32_t>(Le32(&header[4]));
    height = static_cast<int32_t>(Le32(&header[8]));
    m_bits = static_cast<int>(Le16(&header[14]));
    compression = Le32(&header[16]);
    // Pixels per metre times 0.0254 gives DPI, so 11811 pixels per metre gives about 300 dpi.
    m_info.xDpi = static_cast<int32_t>(Le32(&header[24])) * kInchesPerMetre;
    m_info.yDpi = static_cast<int32_t>(Le32(&header[28])) * kInchesPerMetre;
    if (m_info.xDpi < 0 || m_info.yDpi < 0) m_info.xDpi = m_info.yDpi = 0;
  }
  // A negative height marks top-down storage, and its magnitude is the real height.
  m_topDown = height < 0;
  if (m_topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  m_info.width = static_cast<uint32_t>(width);
  m_info.height = static_cast<uint32_t>(height);
  // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes.
  m_stride = static_cast<uint32_t>((uint64_t{m_info.width} * m_bits + 31) / 32 * 4);

  const bool paletted = m_bits == 1 || m_bits == 4 || m_bits == 8;
  if (paletted) {
    if (compression != kBiRgb || !ReadPalette(header, headerSize)) return false;
  } else if (m_bits == 16 || m_bits == 24 || m_bits == 32) {
    if (!ReadMasks(header, headerSize, compression)) return false;
    m_info.channels = 3;
  } else {
    return false;
  }
  struct stat st {};
  // Rejects a file too short to hold every padded row, so each row offset lies within the file's
  // current size.
  if (::fstat(fileno(m_file), &st) != 0 ||
      uint64_t{m_dataOffset} + uint64_t{m_stride} * m_info.height > static_cast<uint64_t>(st.st_size))
    return false;
  m_fileRow.resize(m_stride);
  return true;
}

bool BmpReader::ReadPalette(const std::vector<uint8_t>& header, uint32_t headerSize) {
  const bool core = headerSize == kCoreHeaderBytes;
  const uint32_t entryBytes = core ? 3 : 4;
  uint32_t count = core ? 0 : Le32(&header[32]);
  // A count of 0, or one larger than the bit depth allows, means a full palette: 8 bits gives 256
  // entries.
  if (count == 0 || count > (1u << m_bits)) count = 1u << m_bits;
  // The palette starts right after the DIB header.
  if (std::fseek(m_file, static_cast<long>(kFileHeaderBytes + headerSize), SEEK_SET) != 0) return false;
  std::vector<uint8_t> raw(count * entryBytes);
  if (!ReadExactly(m_file, raw.data(), raw.size())) return false;
  bool grey = true;
  // Entries beyond count stay black, so any index the bit depth can express reads a defined
  // colour.
  m_palette.assign(1u << m_bits, {0, 0, 0});
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = &raw[i * entryBytes];
    // Entries are stored as B, G, R, with a fourth byte in info headers, and are kept as R, G, B.
    m_palette[i] = {e[2], e[1], e[0]};
    grey = grey && e[0] == e[1] && e[1] == e[2];
  }
  // The image is one channel only when every entry has equal components.
  m_info.channels = grey ? 1 : 3;
  return true;
}

bool BmpReader::ReadMasks(const std::vector<uint8_t>& header, uint32_t headerSize, uint32_t compression) {
  // These are the defaults for uncompressed data: 8 bits per channel for 32-bit pixels, and 5 bits
  // per channel for 16-bit pixels.
  uint32_t masks[3] = {0x00ff0000, 0x0000ff00, 0x000000ff};
  if (m_bits == 16) {
    masks[0] = 0x7c00;
    masks[1] = 0x03e0;
    masks[2] = 0x001f;
  }
  // Bit-field masks are the three dwords after the 40-byte info header, taken from a larger header
  // or read from the file right after it.
  if (compression == kBiBitfields && m_bits != 24) {
    uint8_t raw[12];
    if (headerSize >= kInfoHeaderBytes + 12) {
      std::copy(&header[kInfoHeaderBytes], &header[kInfoHeaderBytes + 12], raw);
    } else if (std::fseek(m_file, static_cast<long>(kFileHeaderBytes + headerSize), SEEK_SET) != 0 ||
               !ReadExactly(m_file, raw, sizeof raw)) {
      return false;
    }
    for (int c = 0; c < 3; ++c) masks[c] = Le32(raw + 4 * c);
  } else if (compression != kBiRgb) {
    return false;
  }
  for (int c = 0; c < 3; ++c) {
    // A zero mask would leave shift undefined and make Sample divide by zero.
    if (masks[c] == 0) return false;
    m_masks[c].mask = masks[c];
    m_masks[c].shift = std::countr_zero(masks[c]);
    // max is the channel's largest raw value: mask 0x7c00 gives shift 10 and max 31.
    m_masks[c].max = masks[c] >> m_masks[c].shift;
  }
  return true;
}

uint8_t BmpReader::Sample(uint32_t pixel, const Channel& channel) const {
  const uint32_t value = (pixel & channel.mask) >> channel.shift;
  // Scales a raw value to 0..255: with max 31, raw 16 becomes 16 * 255 / 31 = 131.
  return static_cast<uint8_t>(uint64_t{value} * 255 / channel.max);
}

bool BmpReader::ReadRow(uint8_t* row) {
  if (m_nextRow >= m_info.height) return false;
  // Bottom-up files store the image's last row first, so image row 0 is read from the last stored
  // row.
  const uint32_t fileRow = m_topDown ? m_nextRow : m_info.height - 1 - m_nextRow;
  const long offset = static_cast<long>(m_dataOffset + uint64_t{m_stride} * fileRow);
  if (std::fseek(m_file, offset, SEEK_SET) != 0 || !ReadExactly(m_file, m_fileRow.data(), m_stride)) return false;
  UnpackRow(row);
  ++m_nextRow;
  return true;
}

void BmpReader::UnpackRow(uint8_t* row) const {
  const uint8_t* in = m_fileRow.data();
  for (uint32_t x = 0; x < m_info.width; ++x) {
    if (!m_palette.empty()) {
      const uint32_t bit = x * m_bits;
      // Pixels are packed from the most significant bit: at 4 bits, x = 1 is the low nibble of
      // byte 0, since the shift is 8 - 4 - 4 = 0.
      const uint32_t index = (in[bit / 8] >> (8 - m_bits - bit % 8)) & ((1u << m_bits) - 1);
      const auto& rgb = m_palette[index];
      if (m_info.channels == 1) {
        row[x] = rgb[0];
      } else {
        std::copy(rgb.begin(), rgb.end(), row + std::size_t{x} * 3);
      }
      continue;
    }
    uint8_t* out = row + std::size_t{x} * 3;
    if (m_bits == 24) {
      const uint8_t* p = in + std::size_t{x} * 3;
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      continue;
    }
    const uint8_t* p = in + std::size_t{x} * (m_bits / 8);
    // 16- and 32-bit pixels are little-endian words, which the channel masks split apart.
    const uint32_t pixel = m_bits == 16 ? Le16(p) : Le32(p);
    for (int c = 0; c < 3; ++c) out[c] = Sample(pixel, m_masks[c]);
  }
}
