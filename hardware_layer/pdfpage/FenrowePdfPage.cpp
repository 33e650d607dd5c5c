// fenrowe-pdfpage: renders one page of a PDF file for the hardware layer and sends its rows back
// on its standard output (imaging/PdfPageChannel.h). Whatever the page declares is held here,
// under limits of memory and processor time, and never in the program: a page that needs more
// ends this process, and the program gets an unreadable page.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "imaging/PdfBandReader.h"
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
// These stand in for the C library's allocation functions in the whole process.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

namespace {
[[noreturn]] void OutOfMemory() {
  static const char kMessage[] = "fenrowe-pdfpage: the page needs more memory than a page may take\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(fenrowe::pdf_page_channel::kOutOfMemory);
}

void* Checked(void* memory) {
  if (!memory) OutOfMemory();
  return memory;
}
}  // namespace

void* malloc(std::size_t size) { return Checked(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return Checked(__libc_calloc(count, size)); }
void* realloc(void* memory, std::size_t size) {
  // Shrinking to nothing frees the block and may give null.
  return size == 0 ? __libc_realloc(memory, size) : Checked(__libc_realloc(memory, size));
}
void* memalign(std::size_t alignment, std::size_t size) { return Checked(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return Checked(__libc_memalign(alignment, size)); }
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  *memory = Checked(__libc_memalign(alignment, size));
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
  if (!ReadAll(&request, sizeof request) || request.page < 0 || request.dpi <= 0 ||
      request.pathBytes == 0 || request.pathBytes > channel::kMaxPathBytes) {
    return false;
  }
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

bool SendHeader(const fenrowe::PdfBandReader* reader, std::string error) {
  channel::Header header;
  if (reader) {
    header.width = reader->Size().width;
    header.height = reader->Size().height;
    header.heldBytes = reader->HeldBytes();
    header.renderedWhole = reader->RendersWhole() ? 1 : 0;
  }
  error.resize(std::min<std::size_t>(error.size(), channel::kMaxErrorBytes));
  header.errorBytes = static_cast<std::uint32_t>(error.size());
  return WriteAll(&header, sizeof header) && WriteAll(error.data(), error.size());
}

// Rows go out a few at a time: fewer writes, and the reader is never far behind.
int SendRows(fenrowe::PdfBandReader& reader) {
  constexpr std::size_t kChunkBytes = 256u << 10;
  const std::size_t rowBytes = static_cast<std::size_t>(reader.Size().width) * 3;
  const int rowsPerChunk = static_cast<int>(std::max<std::size_t>(1, kChunkBytes / rowBytes));
  std::vector<std::uint8_t> chunk(rowBytes * static_cast<std::size_t>(rowsPerChunk));
  for (int y = 0; y < reader.Size().height;) {
    const int rows = std::min(rowsPerChunk, reader.Size().height - y);
    for (int i = 0; i < rows; ++i) {
      if (!reader.ReadRow(chunk.data() + rowBytes * static_cast<std::size_t>(i))) {
        std::fprintf(stderr, "fenrowe-pdfpage: %s\n", reader.Error().c_str());
        return channel::kRenderFailed;
      }
    }
    if (!WriteAll(chunk.data(), rowBytes * static_cast<std::size_t>(rows))) return channel::kOutputClosed;
    y += rows;
  }
  return 0;
}

// 0 when the page was sent, or said why it could not be opened: the helper can take the next.
int ServePage(const channel::Request& request, const std::string& path) {
  LimitThisPage();
  std::string error;
  std::unique_ptr<fenrowe::PdfBandReader> reader = fenrowe::PdfBandReader::Open(path, request.page, request.dpi, error);
  if (!SendHeader(reader.get(), error)) return channel::kOutputClosed;
  const int sent = reader ? SendRows(*reader) : 0;
  reader.reset();
  // The next page starts with what this one gave back, not beside it.
  malloc_trim(0);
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
  channel::Request request;
  std::string path;
  for (int page = 0; page < channel::kPagesPerHelper && ReadRequest(request, path); ++page) {
    if (const int failed = ServePage(request, path)) return failed;
  }
  return 0;
}
