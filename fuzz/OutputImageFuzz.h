// The output step's page readers on one input: open it as the reader of its format and read
// rows as the TIFF, JPEG and PDF writers do, up to a budget of decoded bytes so that a page
// declaring a huge size is bounded by its header checks, not by the time its rows take.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "output/image/ImageReader.h"

inline void ReadPageRows(ImageReader& reader) {
  constexpr std::size_t kDecodedBudget = 4u << 20;
  const ImageInfo& info = reader.Info();
  if (info.RowBytes() == 0) std::abort();  // an open reader always has a size
  std::vector<uint8_t> row(info.RowBytes());
  std::size_t decoded = 0;
  for (uint32_t y = 0; y < info.height && decoded < kDecodedBudget; ++y, decoded += row.size())
    if (!reader.ReadRow(row.data())) return;
}

// Writes the input to a file named for its format and hands back its path.
inline std::string PageFile(const char* name, const uint8_t* data, std::size_t size) {
  return FuzzFiles::Get().Write(name, data, size);
}
