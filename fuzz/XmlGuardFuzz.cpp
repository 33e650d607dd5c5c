// The pre-scan that keeps deep nests and crowds of attributes from TinyXML, held against TinyXML
// itself: whatever the text, a document that the scan lets pass parses no deeper and with no
// more attributes on an element than its limits, and a document that parses cleanly has the
// very shape the scan found. Small limits let the fuzzer reach them with short inputs.
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "XmlNesting.h"

namespace {

constexpr xml_nesting::Limits kLimits{4, 3};

// The parser steps over a multi-byte character whole, also at the end of the text: it gets the
// terminators that the program's readers add.
constexpr std::size_t kParserPadding = 16;

// The shape of the tree the parser built, also after an error: every element it began is in it.
xml_nesting::Shape ShapeOf(const TiXmlDocument& document) {
  xml_nesting::Shape shape;
  std::vector<std::pair<const TiXmlNode*, int>> open{{&document, 0}};
  while (!open.empty()) {
    const auto [node, depth] = open.back();
    open.pop_back();
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
      int attributes = 0;
      for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next()) ++attributes;
      shape.depth = std::max(shape.depth, depth + 1);
      shape.attributes = std::max(shape.attributes, attributes);
      open.emplace_back(child, depth + 1);
    }
  }
  return shape;
}

[[noreturn]] void Fail(const char* why, const xml_nesting::Shape& scanned, const xml_nesting::Shape& parsed) {
  std::fprintf(stderr, "%s: scanned depth %d attributes %d, parsed depth %d attributes %d\n", why, scanned.depth,
               scanned.attributes, parsed.depth, parsed.attributes);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const xml_nesting::Shape scanned = xml_nesting::MeasureAsParsed(text, kLimits);
  if (scanned.stepsOverNul) return 0;  // refused: what the parser does then is not asked
  std::string padded = text;
  padded.append(kParserPadding, '\0');
  TiXmlDocument document;
  document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  const xml_nesting::Shape parsed = ShapeOf(document);
  if (scanned.Passes(kLimits) && !parsed.Passes(kLimits)) Fail("passed beyond the limits", scanned, parsed);
  if (document.Error()) return 0;
  if (scanned.Passes(kLimits) ? scanned.depth != parsed.depth || scanned.attributes != parsed.attributes
                              : parsed.Passes(kLimits))
    Fail("a clean document of another shape", scanned, parsed);
  return 0;
}
