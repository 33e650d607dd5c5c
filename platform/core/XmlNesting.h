// How deep the elements of an XML text nest and how many attributes one element carries, as
// TinyXML 2.6 will parse the text, found without parsing it.
#pragma once

#include <string_view>

namespace xml_nesting {

// TinyXML parses nested elements by recursion, so a deep enough nest overflows the stack; it
// looks each new attribute up among those its element already has, so thousands of attributes
// take minutes. Far deeper and far more than any settings or list file has, far below what
// either costs.
inline constexpr int kMaxNesting = 256;
inline constexpr int kMaxAttributes = 256;

struct Limits {
  int depth = kMaxNesting;
  int attributes = kMaxAttributes;
};

struct Shape {
  // The deepest element, the document's own elements being 1 deep; with a limit passed, the
  // first depth beyond it.
  int depth = 0;
  // The most attributes of one element; with a limit passed, the first count beyond it.
  int attributes = 0;
  // A multi-byte character whose lead byte claims a NUL inside the text: the parser steps over
  // it and reads on, and from then on finds the line of every element by walking again from
  // before that NUL, which takes a time that grows with the square of the file.
  bool stepsOverNul = false;

  bool Passes(const Limits& limits) const {
    return depth <= limits.depth && attributes <= limits.attributes && !stepsOverNul;
  }
};

// The shape of text as TinyXML's TiXmlDocument::Parse (default encoding, the text ending at
// its size as if terminators followed) reads it: the same markup, quotes, entities, encoding
// switches and multi-byte steps, stopping where it stops. The walk ends as soon as a limit is
// passed, so it never goes deeper than limits.depth + 1 itself.
Shape MeasureAsParsed(std::string_view text, const Limits& limits = {});

// True when TinyXML must not be given text: an element nests deeper or carries more attributes
// than the limits allow, or the parser would step over a NUL.
inline bool ExceedsParserLimits(std::string_view text) { return !MeasureAsParsed(text).Passes(Limits{}); }

}  // namespace xml_nesting
