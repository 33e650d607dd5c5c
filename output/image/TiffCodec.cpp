/*
 * Opens a TIFF by path or by descriptor with per-file libtiff options: errors and warnings go to
 * Swallow, which drops them, and any single allocation above kMaxPageBufferBytes fails.
 */
#include "output/image/TiffCodec.h"

#include <memory>

#include "output/image/ImageInfo.h"

namespace {

int Swallow(TIFF*, void*, const char*, const char*, va_list) { return 1; }

using QuietOptions = std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)>;

QuietOptions MakeQuietOptions() {
  QuietOptions options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  // Without options nothing is opened, and both callers return null.
  if (!options) return options;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Swallow, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Swallow, nullptr);
  // A strip or tile declared larger than a reader may hold fails instead of being allocated.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxPageBufferBytes));
  return options;
}

}  // namespace

TIFF* OpenQuietTiff(const std::string& path, const char* mode) {
  const QuietOptions options = MakeQuietOptions();
  // The options are freed when this returns, after libtiff has opened the file with them.
  return options ? TIFFOpenExt(path.c_str(), mode, options.get()) : nullptr;
}

TIFF* OpenQuietTiff(int fd, const std::string& name, const char* mode) {
  const QuietOptions options = MakeQuietOptions();
  return options ? TIFFFdOpenExt(fd, name.c_str(), mode, options.get()) : nullptr;
}
