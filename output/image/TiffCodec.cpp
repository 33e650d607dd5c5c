#include "output/image/TiffCodec.h"

#include <memory>

namespace {

int Swallow(TIFF*, void*, const char*, const char*, va_list) { return 1; }

using QuietOptions = std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)>;

QuietOptions MakeQuietOptions() {
  QuietOptions options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) return options;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Swallow, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Swallow, nullptr);
  return options;
}

}  // namespace

TIFF* OpenQuietTiff(const std::string& path, const char* mode) {
  const QuietOptions options = MakeQuietOptions();
  return options ? TIFFOpenExt(path.c_str(), mode, options.get()) : nullptr;
}

TIFF* OpenQuietTiff(int fd, const std::string& name, const char* mode) {
  const QuietOptions options = MakeQuietOptions();
  return options ? TIFFFdOpenExt(fd, name.c_str(), mode, options.get()) : nullptr;
}
