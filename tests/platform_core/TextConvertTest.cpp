/*
 * Tests conversions among the ANSI code page, UTF-8 and UTF-16, plus StringReplaceAll. Each
 * TextConvert test runs with a CodePageGuard built from WINDOWS-1252 and CP437. Under it, byte
 * 0xE9 reads as é and 0x80 as the euro sign, as the expectations show. The buffer variants are
 * checked for cutting and for never writing past their size. The variants ending in New return
 * arrays that the tests free through unique_ptr<T[]>.
 */
#include "TextConvert.h"

#include <gtest/gtest.h>

#include <memory>

#include "ButtonCfg.h"
#include "CodePageGuard.h"

namespace {

class TextConvert : public ::testing::Test {
 protected:
  CodePageGuard pages_{"WINDOWS-1252", "CP437"};
};

// Writes count characters and a terminator, so field must hold count + 1 units.
void FillField(char16_t* field, char16_t c, int count) {
  std::fill_n(field, count, c);
  field[count] = u'\0';
}

// The field is pre-filled with 20 x's, so a conversion that only overwrote its start would leave
// some behind. An empty source returns false yet still empties the field.
TEST_F(TextConvert, AnsiToWideBufReplacesTheWholeField) {
  char16_t field[kCfgTextChars];
  FillField(field, u'x', 20);
  EXPECT_FALSE(AnsiToWideBuf(field, ""));
  EXPECT_EQ(std::u16string(field), u"");

  FillField(field, u'x', 20);
  EXPECT_TRUE(AnsiToWideBuf(field, "caf\xE9!"));
  EXPECT_EQ(std::u16string(field), u"caf\u00E9!");
}

// The array has one unit more than a field, set to '#'. From 300 letters only 255 are kept, and
// the guard shows nothing is written beyond kCfgTextChars units.
TEST_F(TextConvert, AnsiToWideBufCutsAt255Characters) {
  char16_t field[kCfgTextChars + 1];
  field[kCfgTextChars] = u'#';  // a guard just past the field
  EXPECT_TRUE(AnsiToWideBuf(field, std::string(300, 'a')));
  EXPECT_EQ(std::u16string(field), std::u16string(255, u'a'));
  EXPECT_EQ(field[kCfgTextChars], u'#');
}

// When the pair does not fit, the whole character is dropped and the text stops there, so the 'b'
// after it is lost too.
TEST(TextConvertUtf8, AnsiToWideBufNeverSplitsASurrogatePair) {
  CodePageGuard pages("UTF-8", "UTF-8");
  char16_t field[kCfgTextChars];
  // 254 letters, then a character outside the basic plane: its pair would end at unit 256.
  EXPECT_TRUE(AnsiToWideBuf(field, std::string(254, 'a') + "\xF0\x9F\x98\x80"
                                                           "b"));
  EXPECT_EQ(std::u16string(field), std::u16string(254, u'a'));
  // 253 letters: the pair fits exactly.
  EXPECT_TRUE(AnsiToWideBuf(field, std::string(253, 'a') + "\xF0\x9F\x98\x80"
                                                           "b"));
  EXPECT_EQ(std::u16string(field), std::u16string(253, u'a') + u"\U0001F600");
}

TEST_F(TextConvert, WideToAnsiAcceptsNull) {
  EXPECT_EQ(WideToAnsi(nullptr), "");
  // 0x80 is the euro sign in WINDOWS-1252; 中 has no byte there and becomes '?'.
  EXPECT_EQ(WideToAnsi(u"\u20AC\u4E2D"), "\x80?");
}

TEST_F(TextConvert, Utf8AndAnsiRoundTripThroughUtf16) {
  // é (C3 A9) maps to the single byte E9, and 中 falls back to '?'.
  EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9 \xE4\xB8\xAD"), "caf\xE9 ?");
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
  std::unique_ptr<char[]> utf8(AnsiToUtf8New("\x80"));
  EXPECT_STREQ(utf8.get(), "\xE2\x82\xAC");
}

TEST_F(TextConvert, Utf8ToAnsiNewGivesTheDefaultCharacterForWhatAnsiLacks) {
  std::unique_ptr<char[]> ansi(
      Utf8ToAnsiNew("a\xE4\xB8\xAD"
                    "b"));
  EXPECT_STREQ(ansi.get(), "a?b");
}

TEST_F(TextConvert, NewBuffersOfEmptyTextsHoldOnlyTheTerminator) {
  std::unique_ptr<char[]> utf8(WideToUtf8New(u""));
  EXPECT_EQ(utf8[0], '\0');
  std::unique_ptr<char16_t[]> wide(Utf8ToWideNew(""));
  EXPECT_EQ(wide[0], u'\0');
}

TEST_F(TextConvert, Utf8ToWideNewAndBack) {
  std::unique_ptr<char16_t[]> wide(Utf8ToWideNew("\xE4\xB8\xAD\xE6\x96\x87 ok"));
  EXPECT_EQ(std::u16string(wide.get()), u"\u4E2D\u6587 ok");
  std::unique_ptr<char[]> utf8(WideToUtf8New(wide.get()));
  EXPECT_STREQ(utf8.get(), "\xE4\xB8\xAD\xE6\x96\x87 ok");
}

TEST_F(TextConvert, WideToUtf8BufHonoursTheBufferSize) {
  char buffer[8];
  std::fill_n(buffer, sizeof buffer, '#');
  // The size counts the terminator: é takes 2 bytes, "abcd" takes 4, and '\0' takes 1, for 7. The
  // return value is 7 as well.
  EXPECT_EQ(WideToUtf8Buf(u"\u00E9abcd", buffer, 7), 7u);  // 6 bytes and the terminator
  EXPECT_STREQ(buffer,
               "\xC3\xA9"
               "abcd");
  EXPECT_EQ(buffer[7], '#');

  // This text needs 7 bytes plus '\0' = 8 > 7, so 0 is returned and only buffer[0] is cleared.
  // buffer[1] still holds the A9 from the call before.
  EXPECT_EQ(WideToUtf8Buf(u"\u00E9abcde", buffer, 7), 0u);  // one byte too long
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '\xA9');  // nothing written past the terminator

  // An empty text fits a one-byte buffer, and a zero-byte buffer takes nothing.
  EXPECT_EQ(WideToUtf8Buf(u"", buffer, 1), 1u);
  EXPECT_EQ(WideToUtf8Buf(u"a", buffer, 0), 0u);
}

// Replacements are not searched again: "a"→"aa" turns three a's into six rather than looping. An
// empty search string leaves the text as it was.
TEST(StringReplaceAll, ReplacesEveryMatchOnce) {
  struct Case {
    std::string text, search, replacement, expected;
  } cases[] = {
      {"one\\ntwo\\nthree\\n", "\\n", "\n", "one\ntwo\nthree\n"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"a\\rb\\\\c", "\\r", "\r", "a\rb\\\\c"},
      {"nothing", "x", "y", "nothing"},
      {"", "x", "y", ""},
      {"keep", "", "y", "keep"},
  };
  for (auto& c : cases) {
    StringReplaceAll(c.text, c.search, c.replacement);
    EXPECT_EQ(c.text, c.expected);
  }
}

}  // namespace
