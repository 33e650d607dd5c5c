/*
 * Writes pages through libtiff onto the ReplacingFile's temporary file. Calls come as BeginPage,
 * then WriteRow for each row, then EndPage, repeated, and finally Close. Without LZW each row goes
 * to TIFFWriteScanline; with LZW, QueueRow gathers rows into strip buffers for the
 * TiffStripEncoder and finished strips are written in order with TIFFWriteRawStrip. Any failure
 * sets m_failed, which keeps Close from moving the file to its path, and NoteWriteError keeps the
 * first errno.
 */
#include "output/image/TiffWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

constexpr std::size_t kStripBytes = 256 * 1024;
constexpr uint32_t kStripRowMultiple = 16;  // whole JPEG MCU rows for subsampled YCbCr
// Three compress about as fast as one thread reads JPEG pages; the machine's other cores stay free.
constexpr unsigned kMaxLzwWorkers = 3;

// RowBytes 3000 gives 262144 / 3000 = 87 rows, rounded down to 80; very wide rows still give 16,
// and a RowBytes of 0 is treated as 1.
uint32_t StripRows(const ImageInfo& info) {
  const std::size_t rows = std::max<std::size_t>(1, kStripBytes / std::max<std::size_t>(1, info.RowBytes()));
  return static_cast<uint32_t>(std::max<std::size_t>(kStripRowMultiple, rows / kStripRowMultiple * kStripRowMultiple));
}

// 8 cores give 3 workers and 2 cores give 1; a hardware_concurrency of 0 gives 1.
unsigned LzwWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxLzwWorkers);
}

}  // namespace

TiffWriter::TiffWriter(std::unique_ptr<ReplacingFile> file, TIFF* tiff, TiffCompression compression, int jpegQuality)
    : m_file(std::move(file)), m_tiff(tiff), m_compression(compression), m_jpegQuality(jpegQuality) {
  if (compression == TiffCompression::Lzw) m_encoder = std::make_unique<TiffStripEncoder>(LzwWorkers());
}

std::unique_ptr<TiffWriter> TiffWriter::Create(const std::string& path, TiffCompression compression, int jpegQuality,
                                               ReplacingFile::Existing existing) {
  auto file = std::make_unique<ReplacingFile>(path, ".part", existing);
  if (!file->Open(0666)) {
    errno = file->Error();
    return nullptr;
  }
  // libtiff closes the descriptor it is given; the file's own one stays for the sync at Close.
  errno = 0;
  const int fd = ::dup(file->Descriptor());
  TIFF* tiff = fd >= 0 ? OpenQuietTiff(fd, path, "w") : nullptr;
  if (!tiff) {
    // libtiff writes the header at once: a full disk fails here already.
    const int error = errno != 0 ? errno : EIO;
    if (fd >= 0) ::close(fd);
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<TiffWriter>(new TiffWriter(std::move(file), tiff, compression, std::clamp(jpegQuality, 1, 100)));
}

// m_tiff is still set here only when Close was not called, and the file is then not committed.
TiffWriter::~TiffWriter() {
  if (m_tiff) TIFFClose(m_tiff);
}

bool TiffWriter::BeginPage(const ImageInfo& info) {
  if (!m_tiff || m_inPage || (info.channels != 1 && info.channels != 3) || info.width == 0 || info.height == 0)
    return false;
  const bool rgb = info.channels == 3;
  TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, info.width);
  TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, info.height);
  TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, info.channels);
  TIFFSetField(m_tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // The compression goes before its quality: libtiff only knows the JPEG tags once the codec is set.
  TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, static_cast<int>(m_compression));
  if (m_compression == TiffCompression::Jpeg) {
    TIFFSetField(m_tiff, TIFFTAG_JPEGQUALITY, m_jpegQuality);
    // RGB rows go in as RGB, and JPEGCOLORMODE_RGB makes libtiff convert them to the YCbCr that
    // the page declares.
    TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_MINISBLACK);
    if (rgb) TIFFSetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  } else {
    TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  }
  const uint32_t stripRows = StripRows(info);
  TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, stripRows);
  if (info.xDpi > 0 && info.yDpi > 0) {
    TIFFSetField(m_tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(m_tiff, TIFFTAG_XRESOLUTION, static_cast<float>(info.xDpi));
    TIFFSetField(m_tiff, TIFFTAG_YRESOLUTION, static_cast<float>(info.yDpi));
  }
  m_inPage = true;
  m_nextRow = 0;
  m_pageRows = info.height;
  if (m_encoder) {
    m_encoder->SetPage(info.width, info.channels);
    m_rowBytes = info.RowBytes();
    m_stripBytes = std::size_t{stripRows} * m_rowBytes;
    m_nextStrip = 0;
    m_strip = m_encoder->TakeBuffer();
    m_strip.reserve(m_stripBytes);
  }
  return true;
}

bool TiffWriter::WriteRow(const uint8_t* row) {
  if (!m_inPage || m_nextRow >= m_pageRows) return false;
  // Cleared so that NoteWriteError sees only this write's errno.
  errno = 0;
  if (!(m_encoder ? QueueRow(row) : WriteScanline(row))) {
    NoteWriteError();
    return false;
  }
  ++m_nextRow;
  return true;
}

bool TiffWriter::WriteScanline(const uint8_t* row) {
  return TIFFWriteScanline(m_tiff, const_cast<uint8_t*>(row), m_nextRow, 0) >= 0;
}

bool TiffWriter::QueueRow(const uint8_t* row) {
  m_strip.insert(m_strip.end(), row, row + m_rowBytes);
  // The strip is submitted when it is full or at the page's last row: 200 rows in 80-row strips go
  // as 80, 80 and 40.
  const bool lastRow = m_nextRow + 1 == m_pageRows;
  if (m_strip.size() < m_stripBytes && !lastRow) return true;
  m_encoder->Submit(std::move(m_strip));
  m_strip = m_encoder->TakeBuffer();
  m_strip.reserve(m_stripBytes);
  // With 3 workers Capacity is 6, so submitting the sixth strip writes the oldest before more rows
  // are taken.
  while (m_encoder->InFlight() >= m_encoder->Capacity())
    if (!WriteOldestStrip()) return false;
  return true;
}

bool TiffWriter::WriteOldestStrip() {
  if (!m_encoder->Next(m_compressed)) return false;
  // Strips reach the file in submission order, so the index counts up from 0 on each page.
  return TIFFWriteRawStrip(m_tiff, m_nextStrip++, m_compressed.data(), static_cast<tmsize_t>(m_compressed.size())) >= 0;
}

bool TiffWriter::WriteQueuedStrips() {
  bool ok = true;
  while (ok && m_encoder->InFlight() > 0) ok = WriteOldestStrip();
  // After a failure the strips still in flight are dropped, which leaves the encoder empty.
  m_encoder->Discard();
  return ok;
}

bool TiffWriter::EndPage() {
  if (!m_inPage) return false;
  m_inPage = false;
  // m_inPage is already cleared, so a short page cannot be continued; it fails without an errno.
  if (m_nextRow != m_pageRows) {
    m_failed = true;
    return false;
  }
  errno = 0;
  const bool stripsWritten = !m_encoder || WriteQueuedStrips();
  // TIFFWriteDirectory writes this page's tags, and the next BeginPage sets the tags of a new
  // directory.
  if (!stripsWritten || !TIFFWriteDirectory(m_tiff)) {
    NoteWriteError();
    return false;
  }
  ++m_pages;
  return true;
}

// A row or a directory that libtiff could not write: the disk's errno, as a page that cannot be
// read never gets this far.
void TiffWriter::NoteWriteError() {
  m_failed = true;
  if (m_error == 0) m_error = errno != 0 ? errno : EIO;
}

bool TiffWriter::Close() {
  if (!m_tiff) return !m_failed;
  // A page left open, or a file without pages, is never committed.
  if (m_inPage || m_pages == 0) m_failed = true;
  if (m_inPage && m_encoder) m_encoder->Discard();
  if (!TIFFFlush(m_tiff)) {
    m_failed = true;
    m_error = errno;
  }
  // TIFFClose closes the duplicated descriptor; the file's own descriptor stays open for Commit.
  TIFFClose(m_tiff);
  m_tiff = nullptr;
  if (!m_failed && !m_file->Commit()) {
    m_failed = true;
    m_error = m_file->Error();
  }
  m_file.reset();
  return !m_failed;
}
