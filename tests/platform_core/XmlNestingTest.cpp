// The XML pre-scan reads markup as TinyXML does: nesting hidden from the parser is not counted,
// nesting the parser will reach is, however the markup before it tries to hide it.
#include <gtest/gtest.h>

#include <string>

#include "XmlNesting.h"

namespace {

std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Nest(2) gives "<a><a></a></a>", so depth equals the count of open tags.
std::string Nest(int depth) { return Repeat("<a>", depth) + Repeat("</a>", depth); }

const std::string kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
const std::string kLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n";
// One past the allowed nesting, the smallest depth the pre-scan must refuse.
const int kTooDeep = xml_nesting::kMaxNesting + 1;

struct Case {
  const char* name;
  std::string text;
  bool refused;
};

TEST(XmlNesting, RefusesWhatTheParserReachesAndPassesWhatItNeverSees) {
  // Several refused cases open a quote inside a construct that TinyXML ends at its first '>'. The
  // quote is closed only after the nest, so a scan waiting for the closing quote would skip the
  // nest. Each refused case is built with kTooDeep or one attribute over kMaxAttributes, and each
  // passing case hides a nest of the same depth.
  const Case cases[] = {
      {"a nest as deep as allowed", kUtf8 + Nest(xml_nesting::kMaxNesting), false},
      {"one level deeper", kUtf8 + Nest(kTooDeep), true},
      {"a processing instruction with a quote ends at its first '>'", "<?q \"?>" + Nest(kTooDeep) + "\"", true},
      {"a tag that is no element ends at its first '>'", "<1 \">" + Nest(kTooDeep) + "\"", true},
      {"a DTD ends at its first '>'", "<!DOCTYPE x \">" + Nest(kTooDeep) + "\"", true},
      {"a nest inside a comment", "<r><!--" + Nest(kTooDeep) + "--></r>", false},
      {"a nest inside CDATA", "<r><![CDATA[" + Nest(kTooDeep) + "]]></r>", false},
      {"a nest inside a quoted value", "<r v=\"" + Nest(kTooDeep) + "\"/>", false},
      {"a nest after text at the top", "text" + Nest(kTooDeep), false},
      {"a nest after a mismatched end tag", "<r></s>" + Nest(kTooDeep) + "</r>", false},
      {"UTF-8 lead bytes that swallow every '<'", kUtf8 + "<r>" + Repeat("\xE0<a>", kTooDeep) + "</r>", false},
      {"the same bytes in Latin-1", kLatin1 + "<r>" + Repeat("\xE0<a>", kTooDeep) + "</r>", true},
      {"a byte-order mark turns UTF-8 on", "\xEF\xBB\xBF<r>" + Repeat("\xE0<a>", kTooDeep) + "</r>", false},
      {"a character reference read back to its 'x'", "<r>&#x" + Nest(kTooDeep) + "x41;</r>", false},
      {"a broken character reference stops the parser", "<r>&#x" + Nest(kTooDeep) + "</r>", false},
      {"a lead byte that steps over a NUL", kUtf8 + std::string("<r>\xE0\0<b/></r>", 13), true},
      {"a NUL where the parser stops", kUtf8 + std::string("<r/>\0", 5) + Nest(kTooDeep), false},
      {"as many attributes as allowed", "<r" + Repeat(" a=\"\"", xml_nesting::kMaxAttributes) + "/>", false},
      {"one attribute more", "<r" + Repeat(" a=\"\"", xml_nesting::kMaxAttributes + 1) + "/>", true},
      {"unquoted attributes count too", "<r" + Repeat(" a=1", xml_nesting::kMaxAttributes + 1) + "/>", true},
  };
  for (const Case& c : cases) {
    // The case name is streamed into the failure message, so a failing line names its case.
    EXPECT_EQ(xml_nesting::ExceedsParserLimits(c.text), c.refused) << c.name;
  }
}

TEST(XmlNesting, StopsOneLevelPastTheLimit) {
  // With limits {8, 8}, a nest 100000 deep is measured only to depth 9. Measuring stops one level
  // past the limit, so its cost does not grow with the input.
  const xml_nesting::Shape shape = xml_nesting::MeasureAsParsed(Nest(100000), {8, 8});
  EXPECT_EQ(shape.depth, 9);
  EXPECT_FALSE(shape.Passes({8, 8}));
}

TEST(XmlNesting, MeasuresAJobFileAsItIs) {
  const std::string job = kUtf8 + "<cfg m_nScanTo=\"2\">\n    <Folder>\n        <szJobName>Scan &amp; file</szJobName>\n"
                                  "        <szSaveFolder />\n    </Folder>\n</cfg>\n";
  // cfg, Folder and szJobName give depth 3; m_nScanTo is the one attribute. The self-closing
  // szSaveFolder adds no depth beyond Folder's child level. Passes({}) checks this shape against
  // the default limits.
  const xml_nesting::Shape shape = xml_nesting::MeasureAsParsed(job);
  EXPECT_EQ(shape.depth, 3);
  EXPECT_EQ(shape.attributes, 1);
  EXPECT_TRUE(shape.Passes({}));
}

}  // namespace
