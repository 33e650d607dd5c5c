// What fenrowe-pdfpage and the hardware layer that starts it agree on. The helper is started as
// `fenrowe-pdfpage PARENT` (PARENT is the starting process's id) and answers requests in turn:
// it reads one Request and its path from its standard input, then writes to its standard output
// one Header, the header's error text and what the answer holds: for a page that is one JPEG,
// that JPEG's bytes as the file stores them; for a rendered page, its rows from its top, 8-bit
// RGB, `width` * 3 bytes each. The program parses nothing of a PDF file itself. The helper ends
// when its input ends, after kPagesPerHelper requests, or when a page fails while its rows are
// sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/resource.h>

namespace fenrowe::pdf_page_channel {

inline constexpr const char* kHelperName = "fenrowe-pdfpage";

enum class Ask : std::uint32_t {
  Page = 0,          // the page's JPEG when it is one JPEG over the whole page, else its rows
  RenderedPage = 1,  // the page's rows, rendered whatever it holds
  PageCount = 2,
};

struct Request {
  std::int32_t page = 0;  // counts from 0
  std::int32_t dpi = 0;
  std::uint32_t pathBytes = 0;
  Ask ask = Ask::Page;
};
static_assert(sizeof(Request) == 16);
inline constexpr std::uint32_t kMaxPathBytes = 4096;

enum class Answer : std::uint32_t { Failed = 0, Rows = 1, Jpeg = 2, PageCount = 3 };

struct Header {
  Answer answer = Answer::Failed;  // Failed: the error text says why
  std::int32_t width = 0;          // Rows and Jpeg: the page's (or its image's) pixels
  std::int32_t height = 0;
  std::uint32_t errorBytes = 0;
  std::uint64_t heldBytes = 0;  // Rows: what the helper holds while it renders
  std::uint64_t jpegBytes = 0;  // Jpeg: how many bytes of the JPEG follow
  double dpiX = 0;              // Jpeg: the image's resolution on the page
  double dpiY = 0;
  std::int32_t components = 0;  // Jpeg: 1 or 3, the colours the image's colour space declares
  std::int32_t pages = 0;       // PageCount
  // Rows, 1: the whole page is rendered before its first row is sent, so the rest of its rows is
  // only bytes to pass on; else it is rendered in bands as its rows are sent.
  std::uint32_t renderedWhole = 0;
  std::uint32_t reserved = 0;
};
static_assert(sizeof(Header) == 64);
inline constexpr std::uint32_t kMaxErrorBytes = 8192;

// What the helper's heap may hold, whatever a page declares. Four pages in flight take four
// helpers, and those beside the program must stay under 600 MB together: each keeps some 15 MB
// of libraries resident besides its heap, the program itself under 100 MB. A page of up to
// kMaxBandBytes of bitmap is rendered at once, larger ones in bands of that size, which leaves
// the rest for what poppler holds of the page (fonts, images drawn scaled to the page).
inline constexpr std::size_t kMaxHeapBytes = 112u << 20;
inline constexpr std::size_t kMaxBandBytes = 48u << 20;
// A backstop for memory taken past the heap (a library mapping memory of its own): the address
// space also holds poppler, qpdf and their libraries, about 150 MB of mappings that are mostly
// never read in.
inline constexpr rlim_t kMaxAddressSpace = kMaxHeapBytes + (320u << 20);
inline constexpr rlim_t kMaxProcessorSeconds = 60;
// A helper that sends nothing for this long is stopped: it waits on something it must not.
inline constexpr int kMaxSilentMilliseconds = 90'000;
// Starting a helper costs about what rendering a page does (poppler and fontconfig set up), so
// one serves many pages; a bounded number, so that its processor time limit, which counts its
// whole life, can give every page its own kMaxProcessorSeconds beneath a hard limit.
inline constexpr int kPagesPerHelper = 64;

// The helper's exit status when it ends on its own, besides 0.
inline constexpr int kWrongUse = 2;
inline constexpr int kRenderFailed = 4;
inline constexpr int kOutputClosed = 5;
inline constexpr int kOutOfMemory = 6;

// How a page is named in what the helper and the page readers say of it.
inline std::string PageName(const std::string& path, int page) {
  return "page " + std::to_string(page + 1) + " of PDF " + path;
}

}  // namespace fenrowe::pdf_page_channel
