/*
 * Compresses each submitted strip on a worker by writing it as a one-strip TIFF into memory and
 * keeping only the strip's bytes. Submit puts the Strip's owner into m_queue and a pointer into
 * m_pending; a worker takes the pointer, compresses without the lock and marks the strip done.
 * Next waits on the front of m_queue, so strips come back in submission order even when a later
 * one finishes first. Spent strips and row buffers are reused through spare lists that only the
 * driving thread touches.
 */
#include "output/image/TiffStripEncoder.h"

#include <algorithm>
#include <cstring>

#include <tiffio.h>

namespace {

int Swallow(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The file libtiff writes one strip into: only the strip's bytes are kept from it.
struct MemoryFile {
  // Refers to the strip's compressed buffer; position is the write offset that SeekTo moves.
  std::vector<uint8_t>& bytes;
  uint64_t position = 0;
};

tmsize_t ReadNothing(thandle_t, void*, tmsize_t) { return 0; }

// Grows the buffer when a write runs past its end: position 8 and size 100 on an 8-byte buffer
// resize it to 108.
tmsize_t WriteBytes(thandle_t handle, void* data, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const uint64_t end = file.position + static_cast<uint64_t>(size);
  if (end > file.bytes.size()) file.bytes.resize(end);
  std::memcpy(file.bytes.data() + file.position, data, static_cast<std::size_t>(size));
  file.position = end;
  return size;
}

toff_t SeekTo(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  if (whence == SEEK_CUR) offset += file.position;
  if (whence == SEEK_END) offset += file.bytes.size();
  file.position = offset;
  return offset;
}

int CloseNothing(thandle_t) { return 0; }
toff_t SizeOf(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

}  // namespace

TiffStripEncoder::TiffStripEncoder(unsigned workers) {
  for (unsigned i = 0; i < std::max(1u, workers); ++i) m_workers.emplace_back([this] { Work(); });
}

// Clearing m_pending keeps workers from starting new strips. A strip already being compressed is
// finished first, and m_queue, which owns it, outlives the joins.
TiffStripEncoder::~TiffStripEncoder() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_pending.clear();
  }
  m_work.notify_all();
  for (auto& worker : m_workers) worker.join();
}

void TiffStripEncoder::SetPage(uint32_t width, int channels) {
  m_width = width;
  m_channels = channels;
}

// clear keeps the capacity; with no spare, the result is a fresh vector without capacity.
std::vector<uint8_t> TiffStripEncoder::TakeBuffer() {
  if (m_spareRows.empty()) return {};
  std::vector<uint8_t> rows = std::move(m_spareRows.back());
  m_spareRows.pop_back();
  rows.clear();
  return rows;
}

// Geometry is copied into the strip, so a SetPage for the next page does not change strips already
// queued.
void TiffStripEncoder::Submit(std::vector<uint8_t> rows) {
  std::unique_ptr<Strip> strip;
  if (m_spareStrips.empty()) {
    strip = std::make_unique<Strip>();
  } else {
    strip = std::move(m_spareStrips.back());
    m_spareStrips.pop_back();
  }
  strip->rows = std::move(rows);
  strip->width = m_width;
  strip->channels = m_channels;
  strip->done = false;
  strip->ok = false;
  {
    std::lock_guard lock(m_mutex);
    m_pending.push_back(strip.get());
    m_queue.push_back(std::move(strip));
  }
  ++m_inFlight;
  m_work.notify_one();
}

// The strip handed out last goes back to the spares only now, which keeps its bytes valid until
// this call. Whenever m_inFlight is nonzero, m_queue holds a strip, so front() has one to wait on.
bool TiffStripEncoder::Next(std::vector<uint8_t>& compressed) {
  if (m_handedOut) m_spareStrips.push_back(std::move(m_handedOut));
  if (m_inFlight == 0) return false;
  {
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_queue.front()->done; });
    m_handedOut = std::move(m_queue.front());
    m_queue.pop_front();
  }
  --m_inFlight;
  m_spareRows.push_back(std::move(m_handedOut->rows));
  // The swap leaves the caller's previous buffer in the strip, where a later Compress clears and
  // reuses it.
  compressed.swap(m_handedOut->compressed);
  return m_handedOut->ok;
}

void TiffStripEncoder::Discard() {
  std::vector<uint8_t> ignored;
  while (m_inFlight > 0) Next(ignored);
}

// The lock is held only while waiting and while marking a strip; Compress runs without it so other
// workers and Submit can go on.
void TiffStripEncoder::Work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_work.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
    if (m_stopping) return;
    Strip* strip = m_pending.front();
    m_pending.pop_front();
    lock.unlock();
    const bool ok = Compress(*strip);
    lock.lock();
    strip->ok = ok;
    strip->done = true;
    m_finished.notify_all();
  }
}

bool TiffStripEncoder::Compress(Strip& strip) {
  const std::size_t rowBytes = std::size_t{strip.width} * strip.channels;
  // An empty strip or one with a partial row is rejected.
  if (rowBytes == 0 || strip.rows.empty() || strip.rows.size() % rowBytes != 0) return false;
  const auto rows = static_cast<uint32_t>(strip.rows.size() / rowBytes);
  strip.compressed.clear();
  MemoryFile file{strip.compressed};
  std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Swallow, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Swallow, nullptr);
  // A one-strip TIFF whose height is the strip's row count is written into MemoryFile, so strip 0
  // holds every row, LZW-compressed by libtiff.
  TIFF* tiff = TIFFClientOpenExt("strip", "w", &file, ReadNothing, WriteBytes, SeekTo, CloseNothing, SizeOf,
                                 MapNothing, UnmapNothing, options.get());
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, strip.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, strip.channels);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, strip.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
  const bool written =
      TIFFWriteEncodedStrip(tiff, 0, strip.rows.data(), static_cast<tmsize_t>(strip.rows.size())) >= 0;
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  const bool located = written && TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) &&
                       TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) && offsets && counts;
  const uint64_t offset = located ? offsets[0] : 0;
  const uint64_t count = located ? counts[0] : 0;
  // The strip's directory is never needed: libtiff's memory is freed without writing it.
  TIFFCleanup(tiff);
  // The strip's bytes are moved to the start and the rest is cut: offset 8 and count 5000 leave
  // compressed holding just those 5000 bytes.
  if (!located || offset + count > strip.compressed.size()) return false;
  const auto begin = strip.compressed.begin() + static_cast<std::ptrdiff_t>(offset);
  std::copy(begin, begin + static_cast<std::ptrdiff_t>(count), strip.compressed.begin());
  strip.compressed.resize(count);
  return true;
}
