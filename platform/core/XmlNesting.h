// How deep the elements of an XML text nest, found without parsing it.
#pragma once

#include <string_view>

namespace xml_nesting {

// TinyXML parses nested elements by recursion, so a deep enough nest overflows the stack. This
// follows the markup as TinyXML does and errs towards counting too deep, never too shallow:
// every tag that is not a closing one, a comment, CDATA or a declaration counts as an element.
// True when some element of text lies more than limit levels deep.
bool NestsDeeperThan(std::string_view text, int limit);

// Far deeper than any settings or list file, far shallower than what a thread's stack holds.
inline constexpr int kMaxNesting = 256;

}  // namespace xml_nesting
