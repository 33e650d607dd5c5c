// The virtual scanner's reading of one feeder page: the file is opened as the batch opens it
// (its format found from its content), then, where the batch would allow its memory, read and
// rendered at a small scan size through each of the renderer's row paths.
#pragma once

#include <atomic>
#include <string>

#include "FuzzFiles.h"
#include "imaging/ImageReader.h"
#include "imaging/PageRenderer.h"
#include "scan/MemoryBudget.h"

namespace scanner_page_fuzz {

// Rows past these are not read: a page may declare up to 250 megapixels, all valid to read,
// and the fuzzer wants many inputs a second.
constexpr int kMaxRows = 400;

inline void Render(const std::string& path, int rotation, bool mirror) {
  std::string error;
  auto source = fenrowe::ImageReader::Open(path, 0, 72, error);
  if (!source || source->HeldBytes() > fenrowe::MemoryBudget::kDefaultBytes) return;
  fenrowe::ScanOptions options;
  options.x2 = 2, options.y2 = 3;
  options.resolution = 40;
  options.autoThreshold = true;
  options.mode = mirror ? kScanModeBlackWhite : kScanModeColor;
  options.rotation = rotation;
  options.mirrorHorizontal = mirror;
  fenrowe::PageRenderer renderer(source->Size(), options, true);
  if (renderer.HeldBytes() > fenrowe::MemoryBudget::kDefaultBytes) return;
  std::atomic<bool> stop{false};
  if (!renderer.FirstPass(*source, stop, error)) return;
  if (renderer.NeedsSecondPass() && !source->Rewind()) {
    source = fenrowe::ImageReader::Open(path, 0, 72, error);
    if (!source) return;
  }
  renderer.BeginRows(source.get());
  const fenrowe::PageFormat format = renderer.Format();
  std::string row(static_cast<std::size_t>(format.width) * 3, '\0');
  for (int y = 0; y < format.height && y < kMaxRows; ++y) {
    if (!renderer.NextRow(reinterpret_cast<std::uint8_t*>(row.data()), error)) return;
  }
}

inline int FuzzPage(const uint8_t* data, std::size_t size, const char* name) {
  const std::string path = FuzzFiles::Get().Write(name, data, size);
  Render(path, kScanRotateNone, false);
  Render(path, kScanRotate90Cw, true);
  fenrowe::ImageReader::PageCount(path);
  return 0;
}

}  // namespace scanner_page_fuzz
