// LZW compression of a page's strips on worker threads, so that the page's next rows are read
// while its earlier strips are compressed. Strips come back compressed in the order they were
// given, ready for TIFFWriteRawStrip; each is compressed by libtiff's own codec, so the bytes
// are those a TIFFWriteScanline of the same rows would have written.
//
// Threads: the object is driven from one thread (the writer's); its workers touch only the
// strips they were handed. Memory: at most Capacity() strips are in flight, each holding its
// rows and its compressed bytes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TiffStripEncoder {
 public:
  // workers is clamped to at least 1.
  explicit TiffStripEncoder(unsigned workers);
  // Waits for the strips being compressed; strips not taken are dropped.
  ~TiffStripEncoder();
  TiffStripEncoder(const TiffStripEncoder&) = delete;
  TiffStripEncoder& operator=(const TiffStripEncoder&) = delete;

  // The geometry of the strips that follow; only while no strip is in flight.
  void SetPage(uint32_t width, int channels);
  // An empty buffer for the next strip's rows (one kept from an earlier strip when there is).
  std::vector<uint8_t> TakeBuffer();
  // Queues rows (rows.size() a whole number of rows) for compression.
  void Submit(std::vector<uint8_t> rows);
  std::size_t InFlight() const { return m_inFlight; }
  std::size_t Capacity() const { return m_workers.size() * 2; }
  // Waits for the oldest strip in flight and hands out its compressed bytes; false when none is
  // in flight or libtiff could not compress it. The bytes stay valid until the next call.
  bool Next(std::vector<uint8_t>& compressed);
  // Drops every strip in flight (a page that broke off).
  void Discard();

 private:
  struct Strip {
    std::vector<uint8_t> rows;
    std::vector<uint8_t> compressed;
    uint32_t width = 0;
    int channels = 0;
    bool done = false;
    bool ok = false;
  };

  void Work();
  static bool Compress(Strip& strip);

  uint32_t m_width = 0;
  int m_channels = 0;
  std::size_t m_inFlight = 0;  // the driving thread's count of m_queue
  std::unique_ptr<Strip> m_handedOut;                 // the strip whose bytes Next handed out
  std::vector<std::unique_ptr<Strip>> m_spareStrips;  // kept with their buffers' capacity
  std::vector<std::vector<uint8_t>> m_spareRows;

  std::mutex m_mutex;
  std::condition_variable m_work;
  std::condition_variable m_finished;
  std::deque<Strip*> m_pending;                 // guarded by m_mutex: not yet picked up
  std::deque<std::unique_ptr<Strip>> m_queue;   // guarded by m_mutex: every strip in flight, oldest first
  bool m_stopping = false;                      // guarded by m_mutex
  std::vector<std::thread> m_workers;
};
