// Small page files that declare far more than they hold, and files cut short.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/ResidentMemory.h"

// A JPEG of a few bytes whose header declares `width` x `height`: progressive (the decoder
// must buffer the whole image) or baseline.
void WriteJpegDeclaring(const std::string& path, int width, int height, bool progressive);
// A one-page PDF whose page is `points` x `points` and holds nothing.
void WritePdfDeclaring(const std::string& path, int points);
// A one-page PDF whose page is one such JPEG at 600 dpi, the PDF declaring the same size.
void WriteJpegPdfDeclaring(const std::string& path, int width, int height, bool progressive);
// A grey TIFF header declaring `width` x `height` in one strip, with no image data behind it.
void WriteTiffDeclaring(const std::string& path, int width, int height, bool compressed);
// One-page PDFs that hold little and take much: what an attacker or an unlucky user puts in.
enum class HostilePdf {
  ContentBomb,        // a lone JPEG's content followed by 1.5 GB of blanks
  ObjectStreamBomb,   // the page object in an object stream inflating to 1 GB
  NestedSaves,        // 5 million nested `q`
  Jpeg2000,           // a JPEG 2000 image of 10000 x 10000
  JpegUnderALine,     // a progressive JPEG of 16000 x 15000 with a line drawn over it
  ManyResources,      // a lone JPEG's page whose resources name 2 million objects (a 137 MB file)
  HugeXrefStream,     // a lone JPEG's page in a file whose cross-reference stream declares
                      // 50 million objects
};
// The bombs are deflated `layers` times over, which qpdf and poppler undo each: two layers
// keep a fuzz seed at a few kilobytes, one is the file as it would come (1.5 MB, 1 MB).
void WriteHostilePdf(const std::string& path, HostilePdf kind, int layers = 1);
// The first `share` (0..1) of a file's bytes, written to `to`.
void WriteCutShort(const std::string& from, const std::string& to, double share);
// The highest resident memory of this process so far, in megabytes.
long PeakMegabytes();

// The peaks of this process and of the children it starts (the PDF page helpers), from its
// construction on: the largest child's is the kernel's own account of the children waited for,
// the sum of all of them at once is sampled every few milliseconds.
class ProcessTreePeak {
 public:
  ProcessTreePeak();
  ~ProcessTreePeak();
  ProcessTreePeak(const ProcessTreePeak&) = delete;
  ProcessTreePeak& operator=(const ProcessTreePeak&) = delete;

  // Waits until every child has ended and been waited for; false when one is still running
  // after `seconds`.
  static bool WaitForNoChildren(int seconds = 120);
  // The kernel's account, of every child waited for since this process started.
  long LargestChildMegabytes() const;
  // The largest peak of a child seen since construction; a child may grow a little more between
  // the last sample and its end.
  long SampledChildMegabytes() const { return m_sampledChild.load() / 1024; }
  long TogetherMegabytes() const { return m_together.load() / 1024; }
  int MostChildren() const { return m_mostChildren.load(); }

 private:
  void Sample();

  std::atomic<bool> m_stop{false};
  std::atomic<long> m_together{0};  // kB
  std::atomic<long> m_sampledChild{0};
  std::atomic<int> m_mostChildren{0};
  std::thread m_sampler;
};
