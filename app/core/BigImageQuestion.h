// Whether a batch would make pages so big that the user is asked first, and the numbers the
// question shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScanParamBuilder.h"

struct BigImageQuestion {
  bool bAsk = false;
  int32_t nWidth = 0;   // pixels
  int32_t nHeight = 0;  // pixels
  std::string strSize;  // the memory estimate, "%0.2fGB"
};

// Sizes are truncated toward zero; the pixel count is compared without overflow.
BigImageQuestion ComputeBigImageQuestion(const PaperRect& paper, int nResolution, int64_t nMinPixels,
                                         int64_t nMemoryPercent);

// Clears pieces, then appends every non-empty piece of text between separators, in order.
void SplitString(const std::u16string& text, char16_t separator, std::vector<std::u16string>& pieces);
