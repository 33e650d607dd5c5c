// What fenrowe-pdfpage and the hardware layer that starts it agree on. The helper is started as
// `fenrowe-pdfpage PARENT` (PARENT is the starting process's id) and serves pages in turn: it
// reads one Request and its path from its standard input, then writes to its standard output one
// Header, the header's error text and, when the page opened, the page's rows from its top: 8-bit
// RGB, `width` * 3 bytes each. It ends when its input ends, after kPagesPerHelper pages, or when
// a page fails while its rows are sent.
#pragma once

#include <cstdint>
#include <string>
#include <sys/resource.h>

namespace fenrowe::pdf_page_channel {

inline constexpr const char* kHelperName = "fenrowe-pdfpage";

struct Request {
  std::int32_t page = 0;  // counts from 0
  std::int32_t dpi = 0;
  std::uint32_t pathBytes = 0;
  std::uint32_t reserved = 0;
};
static_assert(sizeof(Request) == 16);
inline constexpr std::uint32_t kMaxPathBytes = 4096;

struct Header {
  std::int32_t width = 0;   // 0: the page did not open, the error text says why
  std::int32_t height = 0;
  std::uint64_t heldBytes = 0;  // what the helper holds while it renders
  std::uint32_t errorBytes = 0;
  // 1: the whole page is rendered before its first row is sent, so the rest of its rows is only
  // bytes to pass on; else it is rendered in bands as its rows are sent.
  std::uint32_t renderedWhole = 0;
};
static_assert(sizeof(Header) == 24);
inline constexpr std::uint32_t kMaxErrorBytes = 8192;

// What a page may take. The address space holds poppler and its libraries (some 100 MB) besides
// the page: a whole page of up to 80 MB in two bitmaps, the images it draws scaled to the page.
inline constexpr rlim_t kMaxAddressSpace = 640u << 20;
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
