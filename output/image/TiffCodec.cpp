#include "output/image/TiffCodec.h"

#include <memory>

#include "output/image/ImageInfo.h"

namespace {

int Swallow(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

TIFF* OpenQuietTiff(const std::string& path, const char* mode) {
  std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Swallow, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Swallow, nullptr);
  // A strip or tile declared larger than a reader may hold fails instead of being allocated.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxPageBufferBytes));
  return TIFFOpenExt(path.c_str(), mode, options.get());
}
