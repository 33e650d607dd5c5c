// The layer's own text files (its settings, the model files) read whole, the way the program
// reads its settings: only a regular file of bounded size, so that a FIFO put in its place never
// holds a start or a scan and a huge file never takes the memory and time of one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace fenrowe {

// Far larger than any settings or model file the layer ships (a few KB each).
inline constexpr std::size_t kMaxSmallFileBytes = 1024 * 1024;

enum class SmallFileResult { kRead, kMissing, kRefused };

struct SmallFile {
  SmallFileResult result = SmallFileResult::kMissing;
  std::string text;
  // Why a file that exists was not read, for a log line; empty otherwise.
  std::string problem;
};

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes = kMaxSmallFileBytes);

}  // namespace fenrowe
