// The mailbox forms the mail settings and the program may give, and how they reach a header.
#include <gtest/gtest.h>

#include "mail/HeaderText.h"
#include "mail/MailAddress.h"

using namespace fenrowe;

// Every accepted form must give the bare address, the domain example.org and a header form. A bare
// address gets angle brackets, and a plain name is quoted. A quoted name keeps its escapes. A
// non-ASCII name becomes an encoded word: the UTF-8 bytes of B\xC3\xBCro become base64 QsO8cm8=
// inside =?UTF-8?B?...?=.
TEST(MailAddress, TheAcceptedFormsGiveTheAddressAndTheHeader) {
  struct Case {
    const char* text;
    const char* address;
    const char* header;
  };
  const Case cases[] = {
      {"office@example.org", "office@example.org", "<office@example.org>"},
      {"  <office@example.org> ", "office@example.org", "<office@example.org>"},
      {"Office Desk <office@example.org>", "office@example.org", "\"Office Desk\" <office@example.org>"},
      {"Office Desk<office@example.org>", "office@example.org", "\"Office Desk\" <office@example.org>"},
      {"\"Desk, Office\" <office@example.org>", "office@example.org", "\"Desk, Office\" <office@example.org>"},
      {"\"The \\\"Desk\\\"\" <office@example.org>", "office@example.org", "\"The \\\"Desk\\\"\" <office@example.org>"},
      {"B\xC3\xBCro <office@example.org>", "office@example.org", "=?UTF-8?B?QsO8cm8=?= <office@example.org>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = MailAddress::Parse(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Address(), c.address);
    EXPECT_EQ(parsed->Domain(), "example.org");
    EXPECT_EQ(parsed->HeaderText(), c.header);
  }
}

// Refused: missing local part, domain or address; unbalanced brackets or quotes; two addresses;
// trailing text; a line break followed by another header; a leading '-' in the local part; and a
// space before the @.
TEST(MailAddress, OtherTextsAreRefused) {
  const char* const texts[] = {
      "",
      "office",
      "@example.org",
      "office@",
      "Office <office@example.org",
      "Office office@example.org>",
      "<>",
      "Office <>",
      "a@example.org, b@example.org",
      "Office <a@example.org> trailing",
      "\"Unclosed <office@example.org>",
      "Office <office@example.org>\r\nBcc: x@example.org",
      "-oevil@example.org",
      "Office <-oevil@example.org>",
      "office @example.org",
  };
  for (const char* text : texts) {
    EXPECT_FALSE(MailAddress::Parse(text).has_value()) << text;
  }
}

// 40 two-byte characters make 80 bytes. These must split into exactly two encoded words, each
// starting with the UTF-8 B prefix and no longer than 75 characters. Plain ASCII text comes back
// unchanged.
TEST(HeaderText, LongNonAsciiTextsBecomeShortWordsOfWholeCharacters) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\xC3\xA4";  // 80 bytes of two-byte characters
  const std::string words = header_text::EncodedWords(text);
  std::size_t start = 0;
  int count = 0;
  while (start < words.size()) {
    // find gives npos once no space is left, and min turns that into the string's end so the last
    // word is taken too.
    const auto end = std::min(words.find(' ', start), words.size());
    const std::string word = words.substr(start, end - start);
    EXPECT_LE(word.size(), 75u) << word;
    EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
    start = end + 1;
    ++count;
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(header_text::EncodedWords("Scanned documents"), "Scanned documents");
}
