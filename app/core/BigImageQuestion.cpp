/*
 * Sizes a batch's pages in pixels and, above a pixel threshold, builds the memory estimate that
 * the question shows.
 */
#include "BigImageQuestion.h"

#include <algorithm>
#include <cstdio>

BigImageQuestion ComputeBigImageQuestion(const PaperRect& paper, int nResolution, int64_t nMinPixels,
                                         int64_t nMemoryPercent) {
  BigImageQuestion question;
  question.nWidth = static_cast<int32_t>((paper.x2 - paper.x1) * nResolution);
  question.nHeight = static_cast<int32_t>((paper.y2 - paper.y1) * nResolution);
  const int64_t pixels = static_cast<int64_t>(question.nWidth) * question.nHeight;
  if (pixels <= nMinPixels) return question;
  question.bAsk = true;
  // Uses three bytes per pixel, in whole MiB. For example, 10000 by 10000 pixels gives 300000000 /
  // 1048576 = 286, and at 100 percent that prints "0.29GB".
  const int64_t megabytes = pixels * 3 / 1048576;
  char size[16];
  std::snprintf(size, sizeof size, "%0.2fGB", static_cast<double>(megabytes * nMemoryPercent / 100) / 1000.0);
  question.strSize = size;
  return question;
}

void SplitString(const std::u16string& text, char16_t separator, std::vector<std::u16string>& pieces) {
  pieces.clear();
  std::u16string::size_type start = 0;
  // Runs once past the last separator so that the final piece is taken; std::min turns npos into
  // the end of the text.
  while (start <= text.size()) {
    const std::u16string::size_type end = std::min(text.find(separator, start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}
