/*
 * Checks conversions between UTF-16, UTF-8 and the process's ANSI and OEM code pages;
 * CodePageGuard sets windows-1252 and cp437 for the tests that depend on them.
 */
#include "CodePage.h"

#include <gtest/gtest.h>

#include "CodePageGuard.h"

namespace {

struct EncodeCase {
  std::u16string text;
  std::string ansi;  // windows-1252
  std::string oem;   // cp437
};

TEST(CodePage, EncodesIntoSingleByteCodePagesWithTheirDefaultCharacter) {
  CodePageGuard pages("WINDOWS-1252", "CP437");
  // A character a code page lacks becomes '?': the euro sign has a byte in windows-1252 but none
  // in cp437, and a supplementary character gives one '?', not two.
  const EncodeCase cases[] = {
      {u"plain", "plain", "plain"},
      {u"caf\u00E9", "caf\xE9", "caf\x82"},
      {u"\u20AC5",
       "\x80"
       "5",
       "?5"},
      {u"a\u4E2Db", "a?b", "a?b"},
      {u"x\U0001F600y", "x?y", "x?y"},  // a surrogate pair is one character
      {u"x\xD800y", "x?y", "x?y"},      // a lone surrogate
      {u"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codepage::Utf16ToAnsi(c.text), c.ansi);
    EXPECT_EQ(codepage::Utf16ToOem(c.text), c.oem);
  }
}

TEST(CodePage, DecodesAnsiText) {
  CodePageGuard pages("WINDOWS-1252", "CP437");
  EXPECT_EQ(codepage::AnsiToUtf16("caf\xE9 \x80"), u"caf\u00E9 \u20AC");
  EXPECT_EQ(codepage::AnsiToUtf16(""), u"");
}

TEST(CodePage, BrokenUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(codepage::Utf8ToUtf16("a\xFF"
                                  "b"),
            u"a\uFFFDb");
  // A sequence cut off at the end becomes a single replacement character.
  EXPECT_EQ(codepage::Utf8ToUtf16("a\xE4\xB8"), u"a\uFFFD");  // cut inside a character
  EXPECT_EQ(codepage::Utf8ToUtf16("\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"\u4E2D\U0001F600");
}

TEST(CodePage, LoneSurrogateBecomesReplacementInUtf8) {
  EXPECT_EQ(codepage::Utf16ToUtf8(u"a\xDC00"
                                  "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(codepage::Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");
}

TEST(CodePage, LongTextsConvertWhole) {
  std::u16string text(100000, u'\u00E9');
  // Each é takes two bytes in UTF-8, so 100000 of them make 200000 bytes.
  EXPECT_EQ(codepage::Utf16ToUtf8(text).size(), 200000u);
  EXPECT_EQ(codepage::Utf8ToUtf16(codepage::Utf16ToUtf8(text)), text);
}

TEST(CodePage, UnknownCodePageRefusesConversion) {
  // An unknown code page gives empty results rather than partial text.
  CodePageGuard pages("NO-SUCH-CODE-PAGE", "NO-SUCH-CODE-PAGE");
  EXPECT_EQ(codepage::Utf16ToAnsi(u"abc"), "");
  EXPECT_EQ(codepage::AnsiToUtf16("abc"), u"");
  EXPECT_EQ(codepage::Utf16ToOem(u"abc"), "");
}

}  // namespace
