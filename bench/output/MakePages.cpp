// Writes scanner-like A4 JPEG pages for the benches: white paper, lines of dark "text" blocks
// and a little sensor noise, so that their size and entropy are close to real scans. With
// "grey", the ink and the paper are grey, as a black-and-white sheet scanned in colour: colour
// JPEGs whose every pixel is grey.
//   bench_make_pages <folder> <count> <dpi> [quality] [grey]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/image/ImageInfo.h"
#include "output/image/JpegWriter.h"

namespace {

constexpr double kA4WidthInches = 8.27;
constexpr double kA4HeightInches = 11.69;

uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

bool WritePage(const std::string& path, const ImageInfo& info, int quality, bool grey, uint32_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  FileSink sink(file);
  auto writer = JpegWriter::Start(sink, info, quality);
  std::vector<uint8_t> row(info.RowBytes());
  const uint32_t lineHeight = static_cast<uint32_t>(info.yDpi / 6);  // six lines an inch
  uint32_t state = seed;
  for (uint32_t y = 0; writer && y < info.height; ++y) {
    const bool inText = (y % lineHeight) < lineHeight * 2 / 3 && y > info.height / 12 && y < info.height * 11 / 12;
    for (uint32_t x = 0; x < info.width; ++x) {
      const bool ink = inText && x > info.width / 10 && x < info.width * 9 / 10 && ((x / 7 + y / 11 + seed) % 5) < 2;
      const uint8_t noise = static_cast<uint8_t>(Next(state) % 5);
      for (int c = 0; c < 3; ++c)
        row[std::size_t{x} * 3 + c] = ink ? static_cast<uint8_t>(30 + noise + (grey ? 0 : 10 * c)) : 248 + noise;
    }
    if (!writer->WriteRow(row.data())) break;
  }
  const bool ok = writer && writer->Finish();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <folder> <count> <dpi> [quality] [grey]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int count = std::atoi(argv[2]);
  const double dpi = std::atof(argv[3]);
  const int quality = argc > 4 ? std::atoi(argv[4]) : 85;
  const bool grey = argc > 5 && std::string(argv[5]) == "grey";
  ImageInfo info;
  info.width = static_cast<uint32_t>(kA4WidthInches * dpi);
  info.height = static_cast<uint32_t>(kA4HeightInches * dpi);
  info.channels = 3;
  info.xDpi = info.yDpi = dpi;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/page%03d.jpg", i + 1);
    if (!WritePage(folder + name, info, quality, grey, static_cast<uint32_t>(i + 1))) return 1;
  }
  return 0;
}
