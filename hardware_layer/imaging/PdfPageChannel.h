// What fenrowe-pdfpage and the hardware layer that starts it agree on. The helper is started as
// `fenrowe-pdfpage FILE PAGE DPI PARENT` (PAGE counts from 0, PARENT is the starting process's
// id) and writes to its standard output one header, then the header's error text, then, when
// the page opened, the page's rows from its top: 8-bit RGB, `width` * 3 bytes each.
#pragma once

#include <cstdint>
#include <sys/resource.h>

namespace fenrowe::pdf_page_channel {

inline constexpr const char* kHelperName = "fenrowe-pdfpage";

struct Header {
  std::int32_t width = 0;   // 0: the page did not open, the error text says why
  std::int32_t height = 0;
  std::uint64_t heldBytes = 0;  // what the helper holds while it renders
  std::uint32_t errorBytes = 0;
  std::uint32_t reserved = 0;
};
static_assert(sizeof(Header) == 24);

// What a page may take. The address space holds poppler and its libraries (some 100 MB) besides
// the page: a whole page of up to 80 MB in two bitmaps, the images it draws scaled to the page.
inline constexpr rlim_t kMaxAddressSpace = 640u << 20;
inline constexpr rlim_t kMaxProcessorSeconds = 60;
// A helper that sends nothing for this long is stopped: it waits on something it must not.
inline constexpr int kMaxSilentMilliseconds = 90'000;

// The helper's exit status when it ends on its own, besides 0.
inline constexpr int kWrongUse = 2;
inline constexpr int kNoPage = 3;
inline constexpr int kRenderFailed = 4;
inline constexpr int kOutputClosed = 5;
inline constexpr int kOutOfMemory = 6;

}  // namespace fenrowe::pdf_page_channel
