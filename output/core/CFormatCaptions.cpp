#include "output/core/CFormatCaptions.h"

#include <algorithm>

int CFormatCaptions::Match(const std::u16string& caption, std::span<const int> slots) const {
  // A slot without a caption (no table loaded) must not claim a job without a format.
  if (caption.empty()) return -1;
  for (const int slot : slots)
    if (CurrentCaption(slot) == caption) return slot;
  for (const int slot : slots) {
    const std::vector<std::u16string> captions = ShippedCaptions(slot);
    if (std::find(captions.begin(), captions.end(), caption) != captions.end()) return slot;
  }
  return -1;
}
