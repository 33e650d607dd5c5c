// fenrowe-pdfpage: reads pages of PDF files for the hardware layer and sends each back on its
// standard output, as its JPEG or its rendered rows (imaging/PdfPageChannel.h). Whatever a file
// declares is held here, under limits of memory and processor time, and never in the program: a
// page that needs more ends this process, and the program gets an unreadable page.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <malloc.h>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "imaging/PdfBandRenderer.h"
#include "imaging/PdfLoneJpeg.h"
#include "imaging/PdfPageChannel.h"

namespace channel = fenrowe::pdf_page_channel;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer reserves terabytes of address space for its shadow, so a limit of the address
// space would stop it at once: it bounds the resident memory and the allocations itself, and
// ends the process when a page passes them.
#define FENROWE_PDF_PAGE_SANITIZED 1
extern "C" const char* __asan_default_options() { return "hard_rss_limit_mb=1024:max_allocation_size_mb=512"; }
extern "C" const char* __tsan_default_options() { return "hard_rss_limit_mb=2048:max_allocation_size_mb=512"; }
#else
// Poppler and its decoders take a failed allocation for a damaged image and draw the page
// without it (a JPEG 2000 image of 10000 x 10000 becomes a blank page): here a page that needs
// more memory than it may have ends the helper instead, so that it is a page that cannot be read.
// These stand in for the C library's allocation functions in the whole process, and count what
// the heap holds: the bound is on the memory a page takes, which the address space, holding the
// libraries' mappings too, can only bound from afar.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);

namespace {
// Signed: a block that the C library allocated on its own (valloc, say) and that is freed here
// counts down what was never counted up, and must not wrap to a heap past the bound.
std::atomic<long long> g_heapBytes{0};

long long UsableBytes(void* memory) { return static_cast<long long>(malloc_usable_size(memory)); }

[[noreturn]] void OutOfMemory() {
  static const char kMessage[] = "fenrowe-pdfpage: the page needs more memory than a page may take\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(fenrowe::pdf_page_channel::kOutOfMemory);
}

// Counts a block just allocated, in place of one of `given` bytes that a move gave back.
void* Counted(void* memory, long long given = 0) {
  if (!memory) OutOfMemory();
  const long long change = UsableBytes(memory) - given;
  constexpr auto kBound = static_cast<long long>(fenrowe::pdf_page_channel::kMaxHeapBytes);
  if (g_heapBytes.fetch_add(change, std::memory_order_relaxed) + change > kBound) OutOfMemory();
  return memory;
}
}  // namespace

void* malloc(std::size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return Counted(__libc_calloc(count, size)); }
void free(void* memory) {
  if (memory) g_heapBytes.fetch_sub(UsableBytes(memory), std::memory_order_relaxed);
  __libc_free(memory);
}
void* realloc(void* memory, std::size_t size) {
  const long long given = memory ? UsableBytes(memory) : 0;
  if (size == 0) {
    // Shrinking to nothing frees the block and may give null.
    g_heapBytes.fetch_sub(given, std::memory_order_relaxed);
    return __libc_realloc(memory, size);
  }
  return Counted(__libc_realloc(memory, size), given);
}
void* memalign(std::size_t alignment, std::size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return Counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  *memory = Counted(__libc_memalign(alignment, size));
  return 0;
}
}
#endif

namespace {

bool ParseWhole(const char* text, long long& number) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, number);
  return error == std::errc() && stop == end && stop != text;
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

// The processor time limit counts the helper's whole life and a hard limit can only be lowered,
// so the hard one covers every page the helper may serve and each page moves the soft one.
constexpr rlim_t kMaxLifeProcessorSeconds = (channel::kMaxProcessorSeconds + 2) * channel::kPagesPerHelper;

void LimitThisProcess() {
#ifndef FENROWE_PDF_PAGE_SANITIZED
  Limit(RLIMIT_AS, channel::kMaxAddressSpace, channel::kMaxAddressSpace);
  // Each page allocates its images' buffers anew: kept in the heap once freed, rather than
  // mapped and unmapped each time, the next page finds them in memory instead of faulting them
  // in again. The heap's bound holds all the same.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(channel::kMaxHeapBytes));
#endif
  Limit(RLIMIT_CPU, channel::kMaxProcessorSeconds, kMaxLifeProcessorSeconds);
  Limit(RLIMIT_CORE, 0, 0);
}

// Past the soft limit SIGXCPU ends the process, past the hard one SIGKILL.
void LimitThisPage() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  // Whole seconds, rounded up: a page gets at least its allowance.
  constexpr long long kMicroseconds = 1'000'000;
  const long long microseconds = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * kMicroseconds +
                                 used.ru_utime.tv_usec + used.ru_stime.tv_usec;
  const auto seconds = static_cast<rlim_t>((microseconds + kMicroseconds - 1) / kMicroseconds);
  Limit(RLIMIT_CPU, std::min(seconds + channel::kMaxProcessorSeconds, kMaxLifeProcessorSeconds - 1),
        kMaxLifeProcessorSeconds);
}

bool ReadAll(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = read(STDIN_FILENO, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// False when the input ended or holds no request.
bool ReadRequest(channel::Request& request, std::string& path) {
  if (!ReadAll(&request, sizeof request) || request.page < 0 || request.pathBytes == 0 ||
      request.pathBytes > channel::kMaxPathBytes) {
    return false;
  }
  const bool page = request.ask == channel::Ask::Page || request.ask == channel::Ask::RenderedPage;
  if (request.ask != channel::Ask::PageCount && !(page && request.dpi > 0)) return false;
  path.assign(request.pathBytes, '\0');
  return ReadAll(path.data(), path.size()) && path.find('\0') == std::string::npos;
}

bool WriteAll(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool SendHeader(channel::Header header, std::string error) {
  error.resize(std::min<std::size_t>(error.size(), channel::kMaxErrorBytes));
  header.errorBytes = static_cast<std::uint32_t>(error.size());
  return WriteAll(&header, sizeof header) && WriteAll(error.data(), error.size());
}

bool SendFailure(const std::string& error) { return SendHeader({}, error); }

// The rows go out straight from the renderer's bitmap, a band at a time.
int SendRows(fenrowe::PdfBandRenderer& renderer) {
  const std::size_t rowBytes = static_cast<std::size_t>(renderer.Size().width) * 3;
  for (int y = 0; y < renderer.Size().height;) {
    int rows = renderer.Size().height - y;
    std::string error;
    const std::uint8_t* band = renderer.Rows(y, rows, error);
    if (!band) {
      std::fprintf(stderr, "fenrowe-pdfpage: %s\n", error.c_str());
      return channel::kRenderFailed;
    }
    if (!WriteAll(band, rowBytes * static_cast<std::size_t>(rows))) return channel::kOutputClosed;
    y += rows;
  }
  return 0;
}

int SendRendered(fenrowe::PdfBandRenderer& renderer, const channel::Request& request, const std::string& path) {
  std::string error;
  if (!renderer.OpenFile(path, error) || !renderer.OpenPage(request.page, request.dpi, error))
    return SendFailure(error) ? 0 : channel::kOutputClosed;
  channel::Header header;
  header.answer = channel::Answer::Rows;
  header.width = renderer.Size().width;
  header.height = renderer.Size().height;
  header.heldBytes = renderer.HeldBytes();
  header.renderedWhole = renderer.RendersWhole() ? 1 : 0;
  if (!SendHeader(header, {})) return channel::kOutputClosed;
  return SendRows(renderer);
}

// -1 when the page is no lone JPEG and is to be rendered.
int SendJpeg(const channel::Request& request, const std::string& path) {
  fenrowe::PdfLoneJpeg jpeg;
  std::string error;
  switch (fenrowe::PdfLoneJpeg::Find(path, request.page, jpeg, error)) {
    case fenrowe::PdfLoneJpeg::Found::None: return -1;
    case fenrowe::PdfLoneJpeg::Found::Refused: return SendFailure(error) ? 0 : channel::kOutputClosed;
    case fenrowe::PdfLoneJpeg::Found::Jpeg: break;
  }
  channel::Header header;
  header.answer = channel::Answer::Jpeg;
  header.width = jpeg.width;
  header.height = jpeg.height;
  header.jpegBytes = jpeg.bytes.size();
  header.dpiX = jpeg.dpiX;
  header.dpiY = jpeg.dpiY;
  header.components = jpeg.components;
  return SendHeader(header, {}) && WriteAll(jpeg.bytes.data(), jpeg.bytes.size()) ? 0 : channel::kOutputClosed;
}

int SendPageCount(fenrowe::PdfBandRenderer& renderer, const std::string& path) {
  std::string error;
  if (!renderer.OpenFile(path, error)) return SendFailure(error) ? 0 : channel::kOutputClosed;
  channel::Header header;
  header.answer = channel::Answer::PageCount;
  header.pages = renderer.PageCount();
  return SendHeader(header, {}) ? 0 : channel::kOutputClosed;
}

// 0 when the answer was sent, or said why the file or page could not be opened: the helper can
// take the next request. What a page held is given back to the heap for the next one to reuse.
int Serve(fenrowe::PdfBandRenderer& renderer, const channel::Request& request, const std::string& path) {
  LimitThisPage();
  int sent = -1;
  if (request.ask == channel::Ask::PageCount) sent = SendPageCount(renderer, path);
  if (request.ask == channel::Ask::Page) sent = SendJpeg(request, path);
  if (sent < 0) sent = SendRendered(renderer, request, path);
  renderer.Close();
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  long long parent = 0;
  if (argc != 2 || !ParseWhole(argv[1], parent)) {
    std::fprintf(stderr, "Usage: fenrowe-pdfpage PARENT (started by the hardware layer)\n");
    return channel::kWrongUse;
  }
  // The helper ends with the thread that started it; a parent gone before this line shows in
  // the parent id, which is then no longer the one given.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(parent)) return channel::kOutputClosed;
  LimitThisProcess();
  fenrowe::PdfBandRenderer renderer;
  channel::Request request;
  std::string path;
  for (int asked = 0; asked < channel::kPagesPerHelper && ReadRequest(request, path); ++asked) {
    if (const int failed = Serve(renderer, request, path)) return failed;
  }
  return 0;
}
