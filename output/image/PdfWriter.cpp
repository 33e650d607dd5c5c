#include "output/image/PdfWriter.h"

#include <cstdio>

namespace {

// The second line's bytes above 127 tell file-transfer programs that the file is binary.
constexpr std::uint64_t kLargestOffset = 9'999'999'999;
constexpr std::string_view kHeader = "%PDF-1.3\n%\xbf\xf7\xa2\xfe\n";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace

PdfWriter::PdfWriter(ByteSink& out) : m_out(out) { Write(kHeader); }

int PdfWriter::NewObject() {
  m_objectOffsets.push_back(0);
  return static_cast<int>(m_objectOffsets.size());
}

void PdfWriter::BeginObject(int number) {
  m_objectOffsets.at(static_cast<std::size_t>(number) - 1) = m_offset;
  Write(std::to_string(number) + " 0 obj\n");
}

void PdfWriter::EndObject() { Write("\nendobj\n"); }

void PdfWriter::BeginStream() { Write("\nstream\n"); }

// The end of line before the keyword is not part of the data and keeps data that ends without
// one apart from it.
void PdfWriter::EndStream() { Write("\nendstream"); }

void PdfWriter::Write(std::string_view text) { Write(text.data(), text.size()); }

void PdfWriter::Write(const void* data, std::size_t size) {
  if (m_failed || size == 0) return;
  if (!m_out.Write(static_cast<const uint8_t*>(data), size)) {
    m_failed = true;
    return;
  }
  m_offset += size;
}

bool PdfWriter::Finish(int root, const std::string& documentId) {
  // A cross-reference entry holds ten digits of offset: a larger file could not be read.
  for (const std::uint64_t offset : m_objectOffsets) {
    if (offset == 0 || offset > kLargestOffset) m_failed = true;
  }
  const std::uint64_t tableOffset = m_offset;
  const std::size_t size = m_objectOffsets.size() + 1;
  Write("xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n");
  char entry[24];
  for (const std::uint64_t offset : m_objectOffsets) {
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    Write(std::string_view(entry, 20));
  }
  const std::string id = "<" + Hex(documentId) + ">";
  Write("trailer << /Root " + std::to_string(root) + " 0 R /Size " + std::to_string(size) + " /ID [" + id + id +
        "] >>\nstartxref\n" + std::to_string(tableOffset) + "\n%%EOF\n");
  return !m_failed;
}
