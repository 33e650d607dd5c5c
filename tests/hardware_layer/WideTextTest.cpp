// The library's conversions between the interface's UTF-16 and its own UTF-8, on the texts that
// go wrong: characters beyond the basic plane, lone surrogates, bytes that are no UTF-8.
#include <gtest/gtest.h>

#include "support/WideText.h"

using namespace fenrowe;

TEST(WideText, ConvertsBothWaysAndReplacesWhatIsNoCharacter) {
  const struct {
    const char* what;
    std::u16string wide;
    std::string utf8;
  } both[] = {
      {"empty", u"", ""},
      {"ASCII", u"Scan_0001.jpg", "Scan_0001.jpg"},
      {"Latin and CJK", u"B\u00fcro \u626b\u63cf", "B\xC3\xBCro \xE6\x89\xAB\xE6\x8F\x8F"},
      {"beyond the basic plane", u"\U0001F4C4.pdf", "\xF0\x9F\x93\x84.pdf"},
      {"a long text, past one buffer", std::u16string(3000, u'\u00e9'), [] {
         std::string text;
         for (int i = 0; i < 3000; ++i) text += "\xC3\xA9";
         return text;
       }()},
  };
  // Each pair must convert exactly in both directions.
  for (const auto& c : both) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wide_text::ToUtf8(c.wide), c.utf8);
    EXPECT_EQ(wide_text::FromUtf8(c.utf8), c.wide);
  }
  // A lone surrogate, high or low, inside or at the end, becomes one replacement character,
  // written in UTF-8 as EF BF BD.
  const struct {
    const char* what;
    std::u16string wide;
    std::string utf8;
  } toUtf8[] = {
      {"a lone high surrogate inside", u"a\xD800" u"b", "a\xEF\xBF\xBD" "b"},
      {"a lone high surrogate at the end", u"a\xD800", "a\xEF\xBF\xBD"},
      {"a lone low surrogate", u"\xDC00" u"b", "\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : toUtf8) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wide_text::ToUtf8(c.wide), c.utf8);
  }
  // A valid start cut short gives one replacement character, but each byte that can continue no
  // valid sequence gives one of its own. So the overlong pair gives two, and the encoded surrogate
  // gives three.
  const struct {
    const char* what;
    std::string utf8;
    std::u16string wide;
  } fromUtf8[] = {
      {"a byte that starts nothing", "a\xFF" "b", u"a\uFFFD" u"b"},
      {"a stray continuation byte", "\x80" "b", u"\uFFFD" u"b"},
      {"a character cut off at the end", "a\xE2\x82", u"a\uFFFD"},
      {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80" "x", u"\uFFFD\uFFFD\uFFFD" u"x"},
  };
  for (const auto& c : fromUtf8) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wide_text::FromUtf8(c.utf8), c.wide);
  }
  // A null pointer converts to an empty text.
  EXPECT_EQ(wide_text::ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(WideText, CopiesIntoABufferOnlyWhatFitsWithItsTerminator) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  // abcd needs five places with its terminator, so the four-place buffer is left untouched.
  EXPECT_FALSE(wide_text::CopyToBuffer(u"abcd", buffer, 4));
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_TRUE(wide_text::CopyToBuffer(u"abc", buffer, 4));
  EXPECT_EQ(std::u16string(buffer), u"abc");
  // A null buffer is refused.
  EXPECT_FALSE(wide_text::CopyToBuffer(u"", nullptr, 4));
}
