/*
 * Decodes a JPEG stream held in memory through a JpegRowReader. Opening checks that the decoder's
 * size and colour components agree with what the page declares, and rewinding opens a new decoder
 * over the same held bytes.
 */
#include "imaging/PdfJpegRowReader.h"

namespace fenrowe {

PdfJpegRowReader::PdfJpegRowReader(const ImageSize& size, std::string bytes, std::string name)
    : RowReader(size), m_bytes(std::move(bytes)), m_name(std::move(name)) {}

PdfJpegRowReader::~PdfJpegRowReader() = default;

std::unique_ptr<PdfJpegRowReader> PdfJpegRowReader::Open(const ImageSize& size, std::string bytes, int components,
                                                         std::string name, std::string& error) {
  std::unique_ptr<PdfJpegRowReader> reader(new PdfJpegRowReader(size, std::move(bytes), std::move(name)));
  if (!reader->OpenJpeg(error)) return nullptr;
  const ImageSize& jpeg = reader->m_jpeg->Size();
  if (jpeg.width != size.width || jpeg.height != size.height) {
    error = reader->m_name + ": its image does not match its JPEG";
    return nullptr;
  }
  if (reader->m_jpeg->Components() != components) {
    // An empty error here, unlike after a size mismatch, lets PdfRowReader ask for the page
    // rendered instead.
    error.clear();
    return nullptr;
  }
  return reader;
}

bool PdfJpegRowReader::OpenJpeg(std::string& error) {
  // If opening fails m_jpeg stays null, and ReadRow then fails every row.
  m_jpeg.reset();
  m_jpeg = JpegRowReader::Open(reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size(), m_name, error);
  return m_jpeg != nullptr;
}

bool PdfJpegRowReader::Rewind() {
  std::string error;
  return OpenJpeg(error) || Fail(error);
}

bool PdfJpegRowReader::ReadRow(std::uint8_t* rgb) {
  if (!m_jpeg) return Fail(m_name + ": cannot read its image again");
  if (!m_jpeg->ReadRow(rgb)) return Fail(m_jpeg->Error());
  // A row that decodes still passes on the decoder's warning.
  if (!m_jpeg->Warning().empty()) Warn(m_jpeg->Warning());
  return true;
}

std::size_t PdfJpegRowReader::HeldBytes() const { return m_bytes.size() + (m_jpeg ? m_jpeg->HeldBytes() : 0); }

}  // namespace fenrowe
