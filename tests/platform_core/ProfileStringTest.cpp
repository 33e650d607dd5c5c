/*
 * Tests GetPrivateProfileString against one INI file that the fixture writes fresh for each test.
 * The fixture's Lookup hands over a buffer pre-filled with '#' and one byte longer than the size
 * it passes. Each call is therefore also checked for a terminator at the returned length and for
 * leaving the byte past the size untouched. The cases cover section and key case, spaces around
 * '=', quotes, an escape kept as written, defaults, cutting to the buffer, and a path that is
 * missing or is a folder.
 */
#include "ProfileString.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace {

class ProfileString : public ::testing::Test {
 protected:
  // With the default size of 511 the buffer holds 512 bytes, so index 511 is the guard. The
  // returned length must point at the '\0' that ends the text.
  std::string Lookup(const std::string& section, const std::string& key, std::size_t size = 511) {
    std::string buffer(size + 1, '#');
    std::size_t length = GetPrivateProfileString(section, key, "dflt", buffer.data(), size, file_);
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_EQ(buffer[size], '#');  // nothing written past the buffer
    return buffer.substr(0, length);
  }

  TempDir dir_;
  // The file starts with a byte-order mark and uses CRLF ends, and [Root] holds Scan twice. The
  // expectations show the first Scan wins, trimmed to "Scan now", and [other]'s Scan is only found
  // by naming that section. Long's 600 characters outrun the default 511.
  std::string file_ = dir_.Write("en-us.ini",
                                 "\xEF\xBB\xBF[other]\r\n"
                                 "Scan=wrong section\r\n"
                                 "[Root]\r\n"
                                 "Scan = Scan now \r\n"
                                 "Empty=\r\n"
                                 "Quoted=\"  spaced  \"\r\n"
                                 "Multi=line\\nbreak\r\n"
                                 "no equals sign here\r\n"
                                 "Scan=second wins never\r\n"
                                 "Long=" +
                                     std::string(600, 'x') + "\r\n");
};

TEST_F(ProfileString, FindsKeysCaseInsensitively) {
  const std::pair<std::string, std::string> cases[] = {
      {"Scan", "Scan now"},     {"SCAN", "Scan now"},      {"Empty", ""},
      {"Quoted", "  spaced  "}, {"Multi", "line\\nbreak"}, {"Missing", "dflt"},
  };
  for (const auto& [key, value] : cases) EXPECT_EQ(Lookup("ROOT", key), value) << key;
  EXPECT_EQ(Lookup("other", "Scan"), "wrong section");
  EXPECT_EQ(Lookup("none", "Scan"), "dflt");
}

TEST_F(ProfileString, CutsLongValuesToTheBuffer) {
  // Size 511 keeps 510 x's plus the terminator. Size 5 keeps "Scan" (4) plus '\0'. Size 3 cuts
  // even the default "dflt" to "df".
  EXPECT_EQ(Lookup("ROOT", "Long"), std::string(510, 'x'));
  EXPECT_EQ(Lookup("ROOT", "Scan", 5), "Scan");
  EXPECT_EQ(Lookup("ROOT", "Missing", 3), "df");
}

TEST_F(ProfileString, MissingFileGivesTheDefault) {
  file_ = dir_.File("absent.ini");
  EXPECT_EQ(Lookup("ROOT", "Scan"), "dflt");
  // A folder at the path gives the default just as a missing file does.
  file_ = dir_.path().string();  // a folder, not a file
  EXPECT_EQ(Lookup("ROOT", "Scan"), "dflt");
}

TEST_F(ProfileString, ZeroSizedBufferGetsNothing) {
  char c = '#';
  // With a size of zero nothing is written, not even a terminator, and 0 is returned.
  EXPECT_EQ(GetPrivateProfileString("ROOT", "Scan", "", &c, 0, file_), 0u);
  EXPECT_EQ(c, '#');
}

}  // namespace
