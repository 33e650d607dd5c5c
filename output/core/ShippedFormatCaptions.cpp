/*
 * Matches a caption against a compiled-in table of every shipped language's slot captions.
 */
#include "output/core/ShippedFormatCaptions.h"

#include <algorithm>
#include <string_view>

namespace {

struct ShippedCaption {
  int slot;
  std::u16string_view caption;
};

constexpr ShippedCaption kShipped[] = {
#include "ShippedFormatCaptions.inc"
};

}  // namespace

int MatchShippedCaption(const std::u16string& caption, std::span<const int> slots) {
  // Slots form the outer loop, so the caller's slot order decides ties, not the table's order.
  for (const int slot : slots) {
    if (std::any_of(std::begin(kShipped), std::end(kShipped),
                    [&](const ShippedCaption& shipped) { return shipped.slot == slot && shipped.caption == caption; }))
      return slot;
  }
  return -1;
}
