/*
 * Writes an uncompressed BMP page. Begin works out the bits per pixel, the padded row size and the
 * offset of the pixel data, then opens the file and writes the file header, the info header and,
 * for non-colour pages, a palette. WriteRow converts each top-down input row to BMP's layout and
 * seeks to that row's bottom-up slot, so rows land in their place as they arrive. Finish checks
 * that every row came and closes the file; the destructor closes a file left open after a failure.
 */
#include "imaging/BmpWriter.h"

#include <cmath>
#include <cstring>

namespace fenrowe {

namespace {
// Little-endian, as BMP stores every field: 0x1234 is written as 0x34 then 0x12.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
}  // namespace

BmpWriter::~BmpWriter() {
  if (m_file) std::fclose(m_file);
}

bool BmpWriter::Begin(const std::string& path, const PageFormat& format) {
  m_format = format;
  m_bitsPerPixel = format.color ? 24 : (format.bilevel ? 1 : 8);
  // Each row is padded to a multiple of four bytes: a 1-bit row of 100 pixels takes (100 + 31) /
  // 32 * 4 = 16 bytes.
  m_rowBytes = ((static_cast<std::size_t>(format.width) * m_bitsPerPixel + 31) / 32) * 4;
  const std::size_t paletteEntries = format.color ? 0 : (format.bilevel ? 2 : 256);
  // A 14-byte file header and a 40-byte info header, then four bytes per palette entry: 1078 for
  // grey, 62 for bilevel, 54 for colour.
  m_dataOffset = 14 + 40 + paletteEntries * 4;
  // The header's size fields are 32 bits wide, so a page past that size is refused before any file
  // is created.
  if (m_dataOffset + m_rowBytes * format.height > 0xFFFFFFFFull) return Fail("page too large for BMP: " + path);
  m_file = std::fopen(path.c_str(), "wbe");
  if (!m_file) return Fail("cannot create " + path);
  m_row.assign(m_rowBytes, 0);
  return WriteHeaders() || Fail("cannot write " + path);
}

bool BmpWriter::WriteHeaders() {
  const std::size_t paletteEntries = m_format.color ? 0 : (m_format.bilevel ? 2 : 256);
  const auto imageBytes = static_cast<std::uint32_t>(m_rowBytes * m_format.height);
  // BMP stores resolution in pixels per metre: 300 dpi gives lround(300 / 0.0254) = 11811.
  const auto perMetre = static_cast<std::uint32_t>(std::lround(m_format.dpi / 0.0254));
  std::vector<std::uint8_t> head;
  head.push_back('B');
  head.push_back('M');
  Put32(head, static_cast<std::uint32_t>(m_dataOffset) + imageBytes);
  Put32(head, 0);
  Put32(head, static_cast<std::uint32_t>(m_dataOffset));
  Put32(head, 40);
  Put32(head, static_cast<std::uint32_t>(m_format.width));
  Put32(head, static_cast<std::uint32_t>(m_format.height));  // positive: rows bottom-up
  Put16(head, 1);
  Put16(head, static_cast<unsigned>(m_bitsPerPixel));
  Put32(head, 0);  // no compression
  Put32(head, imageBytes);
  Put32(head, perMetre);
  Put32(head, perMetre);
  Put32(head, static_cast<std::uint32_t>(paletteEntries));
  Put32(head, 0);
  for (std::size_t i = 0; i < paletteEntries; ++i) {
    // The bilevel palette is black then white (0, 255); the grey palette maps index i to level i.
    const auto level = static_cast<std::uint8_t>(paletteEntries == 2 ? i * 255 : i);
    head.insert(head.end(), {level, level, level, 0});
  }
  return std::fwrite(head.data(), 1, head.size(), m_file) == head.size();
}

bool BmpWriter::WriteRow(const std::uint8_t* row) {
  if (m_nextRow >= m_format.height) return Fail("too many rows");
  std::fill(m_row.begin(), m_row.end(), 0);
  const int width = m_format.width;
  if (m_bitsPerPixel == 24) {
    for (int x = 0; x < width; ++x) {
      // Input rows are RGB, while BMP stores each pixel as BGR.
      m_row[x * 3] = row[x * 3 + 2];
      m_row[x * 3 + 1] = row[x * 3 + 1];
      m_row[x * 3 + 2] = row[x * 3];
    }
  } else if (m_bitsPerPixel == 8) {
    std::memcpy(m_row.data(), row, static_cast<std::size_t>(width));
  } else {
    for (int x = 0; x < width; ++x) {
      // Any non-zero grey sets the pixel's bit, and the leftmost pixel of each byte takes the top
      // bit.
      if (row[x]) m_row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  // Input row n goes to file row height - 1 - n: on a 100-row page the first row written lands in
  // the last slot.
  const std::size_t place = m_dataOffset + m_rowBytes * static_cast<std::size_t>(m_format.height - 1 - m_nextRow);
  ++m_nextRow;
  if (std::fseek(m_file, static_cast<long>(place), SEEK_SET) != 0 ||
      std::fwrite(m_row.data(), 1, m_row.size(), m_file) != m_row.size())
    return Fail("cannot write the BMP file");
  return true;
}

bool BmpWriter::Finish() {
  if (m_nextRow != m_format.height) return Fail("BMP page incomplete");
  const bool closed = std::fclose(m_file) == 0;
  m_file = nullptr;
  return closed || Fail("cannot write the BMP file");
}

}  // namespace fenrowe
