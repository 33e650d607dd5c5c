// One multi-page TIFF from the given pages through the image module.
//   bench_tiff <none|lzw|jpeg> <output.tif> <page>...
#include <cstdio>
#include <string>

#include "output/image/ImageConvert.h"
#include "output/image/TiffWriter.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <none|lzw|jpeg> <output.tif> <page>...\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  // Any mode other than lzw or jpeg, a misspelling included, gives an uncompressed TIFF.
  const TiffCompression compression = mode == "lzw"    ? TiffCompression::Lzw
                                      : mode == "jpeg" ? TiffCompression::Jpeg
                                                       : TiffCompression::None;
  auto tiff = TiffWriter::Create(argv[2], compression, 85);
  if (!tiff) return 1;
  // Returns 1 at the first page whose copy is not Complete, and Close is then not reached.
  for (int i = 3; i < argc; ++i)
    if (AppendPageToTiff(*tiff, argv[i]) != PageCopy::Complete) return 1;
  // The exit status also reflects Close, so a failure while finishing the file counts.
  return tiff->Close() ? 0 : 1;
}
