/*
 * Checks the loaded library's file-name templates. Date and time tags and a run of one to six #
 * signs for the serial are replaced, and other text stays literal. Characters that would split or
 * leave the path component become underscores. Each case also checks the serial afterwards, since
 * only a serial tag in a non-preview build advances it. The last test covers the stored template
 * list: its built-in entries, its refusals, and how added templates reach Fenrowe.ini.
 */
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "FenroweLibrary.h"

namespace {
struct TemplateCase {
  std::string templ;
  int serial;
  std::string expected;  // a regular expression
  int serialAfter;
};

// Six # signs still pad to six digits, but seven stay literal. A serial of 999999 is printed
// whole, and the serial then goes to 0. A name of only dots, or an empty one, gets a leading
// underscore, so it is never ., .. or nothing.
const TemplateCase kCases[] = {
    {"<now>_<####>", 5, "\\d{14}_0005", 6},
    {"<yyyy>-<mm>-<dd>_<hh><nn><ss>", 5, "\\d{4}-\\d{2}-\\d{2}_\\d{6}", 5},
    {"<YYYY><MM><DD>", 0, "\\d{8}", 0},
    {"<####>", 999999, "999999", 0},
    {"<#>", 42, "42", 43},
    {"<######>", 42, "000042", 43},
    {"<#######>", 42, "<#######>", 42},
    {"../x", 1, "\\.\\._x", 1},
    {"a/b\\c;d", 1, "a_b_c_d", 1},
    {"x\ty\x7f", 1, "x_y_", 1},
    {".", 1, "_\\.", 1},
    {"..", 1, "_\\.\\.", 1},
    {"", 1, "_", 1},
    {"<unknown>", 1, "<unknown>", 1},
    {"Scan<###", 7, "Scan<###", 7},
};
}  // namespace

TEST_F(FenroweTest, TemplatesBecomeOnePathComponent) {
  Load();
  for (const TemplateCase& c : kCases) {
    SCOPED_TRACE(c.templ);
    int serial = c.serial;
    char16_t name[HLD_PATH_CHARS] = {};
    // A last argument of 0 is no preview, so a serial tag advances the serial.
    ASSERT_EQ(api.BuildFileNameByTemplate(U16(c.templ).c_str(), &serial, name, 0), 0);
    const std::string built = Narrow(name);
    EXPECT_TRUE(std::regex_match(built, std::regex(c.expected))) << built;
    EXPECT_EQ(serial, c.serialAfter);
    EXPECT_EQ(built.find('/'), std::string::npos);
    EXPECT_NE(built, "..");
  }
}

TEST_F(FenroweTest, PreviewAndLongTemplatesLeaveTheSerialAndFitTheBuffer) {
  Load();
  int serial = 9;
  char16_t name[HLD_PATH_CHARS] = {};
  // With preview set to 1 the name is built, but the serial stays at 9.
  ASSERT_EQ(api.BuildFileNameByTemplate(u"<####>", &serial, name, 1), 0);
  EXPECT_EQ(Narrow(name), "0009");
  EXPECT_EQ(serial, 9);
  // Without a serial pointer the serial counts as 0.
  ASSERT_EQ(api.BuildFileNameByTemplate(u"<####>", nullptr, name, 0), 0);
  EXPECT_EQ(Narrow(name), "0000");
  const std::u16string longTemplate(600, u'n');
  ASSERT_EQ(api.BuildFileNameByTemplate(longTemplate.c_str(), &serial, name, 0), 0);
  EXPECT_LE(Narrow(name).size(), 200u);
  EXPECT_NE(api.BuildFileNameByTemplate(nullptr, &serial, name, 0), 0);
}

TEST_F(FenroweTest, TheTemplateListStartsUsefulAndKeepsAddedOnes) {
  WriteSettings();  // no templates stored: the built-in list
  Load();
  int count = -1;
  ASSERT_EQ(api.GetFileNameTemplateCount(&count), 0);
  ASSERT_GE(count, 2);
  std::vector<std::string> listed;
  for (int i = 0; i < count; ++i) {
    char16_t templ[HLD_PATH_CHARS] = {};
    ASSERT_EQ(api.GetFileNameTemplate(i, templ), 0);
    listed.push_back(Narrow(templ));
  }
  EXPECT_NE(std::find(listed.begin(), listed.end(), "<now>_<####>"), listed.end());
  char16_t untouched[HLD_PATH_CHARS] = {u'u', 0};
  // An index one past the end fails and must leave the buffer as it was.
  EXPECT_NE(api.GetFileNameTemplate(count, untouched), 0);
  EXPECT_EQ(untouched[0], u'u');
  ASSERT_EQ(api.AddFileNameTemplate(u"Invoice_<###>"), 0);
  ASSERT_EQ(api.AddFileNameTemplate(u"Invoice_<###>"), 0);
  ASSERT_EQ(api.AddFileNameTemplate(u"<now>_<####>"), 0);
  EXPECT_NE(api.AddFileNameTemplate(u"two\nlines"), 0);
  EXPECT_NE(api.AddFileNameTemplate(u"   "), 0);
  int after = -1;
  ASSERT_EQ(api.GetFileNameTemplateCount(&after), 0);
  // Three successful adds raise the count by only one: the second Invoice copy and the built-in
  // <now>_<####> are accepted but not listed again.
  EXPECT_EQ(after, count + 1);
  std::ifstream in(m_hld + "/Fenrowe.ini");
  std::stringstream stored;
  stored << in.rdbuf();
  // The added template and the built-in one are both written as Template lines, and the Folder
  // line is still there after the write.
  EXPECT_NE(stored.str().find("Template = Invoice_<###>"), std::string::npos);
  EXPECT_NE(stored.str().find("Template = <now>_<####>"), std::string::npos);
  EXPECT_NE(stored.str().find("Folder = " + m_feeder), std::string::npos);
}
