/*
 * Tests SaveListToXml and LoadListFromXml. A saved list loads back equal, entry for entry and in
 * order, with empty entries, blanks and characters the code page cannot hold, because the file is
 * written as UTF-8 XML. Loading takes each child of the root by position whatever its name. On any
 * failure loading returns kCfgNotParsed and leaves the caller's list unchanged. A failed save
 * returns kCfgNotWritten and leaves the old file as it was, which SmallFileSystem shows for a full
 * disk, no free inodes and a read-only folder.
 */
#include "CodePageGuard.h"
#include "FileSystem.h"
#include "ResultCodes.h"
#include "SmallFileSystem.h"
#include "StringListFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using List = std::vector<std::u16string>;

TEST(StringListFile, RoundTripKeepsOrderEmptyEntriesAndCharactersOutsideTheCodePage) {
  // Sets narrow code pages that cannot hold the third entry, so a save that went through them
  // would lose it.
  CodePageGuard codePages("WINDOWS-1252", "CP437");
  TempDir dir;
  const std::string path = dir.File("SavePathList.xml");
  const List saved = {u"/home/a/Scans", u"", u"/home/a/\u626b\u63cf", u"C & <D>"};
  ASSERT_EQ(SaveListToXml(saved, path.c_str()), result::kOk);
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u) << text;
  // The entry outside both code pages is written as UTF-8, not through the code page.
  EXPECT_NE(text.find("    <Item>/home/a/\xe6\x89\xab\xe6\x8f\x8f</Item>"), std::string::npos) << text;
  // An empty entry is written as a self-closing element.
  EXPECT_NE(text.find("    <Item />"), std::string::npos) << text;
  // The stale entry shows that loading replaces the list rather than appending to it.
  List loaded = {u"stale"};
  ASSERT_EQ(LoadListFromXml(loaded, path.c_str()), result::kOk);
  EXPECT_EQ(loaded, saved);
}

TEST(StringListFile, EmptyListSavesAnEmptyRootAndLoadsEmpty) {
  TempDir dir;
  const std::string path = dir.File("SaveAppList.xml");
  ASSERT_EQ(SaveListToXml({}, path.c_str()), result::kOk);
  EXPECT_NE(ReadFile(path).find("<List />"), std::string::npos);
  List loaded = {u"stale"};
  EXPECT_EQ(LoadListFromXml(loaded, path.c_str()), result::kOk);
  EXPECT_TRUE(loaded.empty());
}

TEST(StringListFile, FailuresKeepOrReportTheList) {
  TempDir dir;
  List list = {u"kept"};
  EXPECT_EQ(LoadListFromXml(list, dir.File("missing.xml").c_str()), result::kCfgNotParsed);
  // An unclosed element fails the parse; the list keeps its one entry through both failures.
  EXPECT_EQ(LoadListFromXml(list, dir.Write("broken.xml", "<List><Item>a</List>").c_str()), result::kCfgNotParsed);
  EXPECT_EQ(list, List{u"kept"});
  EXPECT_EQ(SaveListToXml(list, dir.File("no/such/folder/list.xml").c_str()), result::kCfgNotWritten);
}

TEST(StringListFile, AnyRootAndChildNamesLoadByPosition) {
  TempDir dir;
  const std::string path =
      dir.Write("other.xml", "<Paths><Folder>/a</Folder><!-- note --><X/>text<Item>  /b  </Item></Paths>");
  List loaded;
  ASSERT_EQ(LoadListFromXml(loaded, path.c_str()), result::kOk);
  // The comment and the bare text between elements are not entries, the empty X element gives an
  // empty entry, and the blanks inside Item are kept.
  EXPECT_EQ(loaded, (List{u"/a", u"", u"  /b  "}));
}

// A saved folder with repeated, leading or trailing blanks is another folder without them.
class StringListBlanks : public ::testing::TestWithParam<std::u16string> {};

TEST_P(StringListBlanks, AnEntryComesBackAsStored) {
  TempDir dir;
  const std::string path = dir.File("SavePathList.xml");
  const List saved = {u"/first", GetParam(), u"/last"};
  ASSERT_EQ(SaveListToXml(saved, path.c_str()), result::kOk);
  List loaded;
  ASSERT_EQ(LoadListFromXml(loaded, path.c_str()), result::kOk);
  EXPECT_EQ(loaded, saved);
}

INSTANTIATE_TEST_SUITE_P(Entries, StringListBlanks,
                         ::testing::Values(u"/home/u/My  Scans", u" /home/u/Scans", u"/home/u/Scans ",
                                           u"/home/u/a\tb", u"/home/u/A &  B", u"/home/u/<x>  y"));

TEST(StringListFile, BlanksInAHandWrittenFileAreKeptAndMarkupIsNotText) {
  TempDir dir;
  const std::string path = dir.Write("SavePathList.xml",
                                     "<?xml version=\"1.0\" ?>\n<List a=\"x > y\">\n"
                                     "    <!-- a > b -->\n    <Item>/my  scans </Item>\n"
                                     "    <Item><![CDATA[ c  d ]]></Item>\n    <Item>   </Item>\n</List>\n");
  List loaded;
  ASSERT_EQ(LoadListFromXml(loaded, path.c_str()), result::kOk);
  // The '>' inside the attribute and the comment is markup, CDATA content is kept as it is, and an
  // Item of blanks only loads as empty.
  EXPECT_EQ(loaded, (List{u"/my  scans ", u" c  d ", u""}));
}

TEST(StringListFile, ListsAboveTheSizeLimitAreRefusedBeforeParsing) {
  TempDir dir;
  // Blank lines between the elements make the file up to the limit.
  std::string xml = "<List>\n<Item>a</Item></List>";
  // Inserts newlines after "<List>" until the file is exactly kMaxSettingsFileBytes long; the
  // single extra newline below puts it one byte over.
  xml.insert(xml.find('\n'), std::string(fs_util::kMaxSettingsFileBytes - xml.size(), '\n'));
  List list;
  ASSERT_EQ(LoadListFromXml(list, dir.Write("at.xml", xml).c_str()), result::kOk);
  EXPECT_EQ(list, List{u"a"});
  list = {u"kept"};
  EXPECT_EQ(LoadListFromXml(list, dir.Write("over.xml", xml + "\n").c_str()), result::kCfgNotParsed);
  EXPECT_EQ(list, List{u"kept"});
}

// Where no new file can be made beside the list, or the disk is full, the save fails and the
// old list is kept whole: it is never written in place.
TEST(StringListFile, AFailedSaveKeepsTheOldList) {
  enum Trouble { kNoInodeAndFullDisk, kReadOnly };
  for (Trouble trouble : {kNoInodeAndFullDisk, kReadOnly}) {
    SCOPED_TRACE(trouble == kReadOnly ? "read-only folder" : "no free inode, full disk");
    SmallFileSystem fs(16, 8);
    REQUIRE_MOUNTED(fs);
    const std::string path = fs.File("SavePathList.xml");
    ASSERT_EQ(SaveListToXml({u"/old"}, path.c_str()), result::kOk);
    const std::string old = ReadFile(path);
    if (trouble == kReadOnly) {
      ASSERT_TRUE(fs.MakeReadOnly());
    } else {
      fs.UseUpInodes();
      fs.FillDisk();
    }
    // 200 entries of 100 characters make the new file much larger than the old one.
    const List longer(200, std::u16string(100, u'p'));
    EXPECT_EQ(SaveListToXml(longer, path.c_str()), result::kCfgNotWritten);
    // The old file is unchanged byte for byte and still loads.
    EXPECT_EQ(ReadFile(path), old);
    List loaded;
    EXPECT_EQ(LoadListFromXml(loaded, path.c_str()), result::kOk);
    EXPECT_EQ(loaded, List{u"/old"});
  }
}

// Entries that are not valid UTF-8, also one cut inside a character at the end of the file,
// load with the replacement character and never read past the file's text.
TEST(StringListFile, InvalidUtf8IsReplacedNeverReadPast) {
  TempDir dir;
  List loaded;
  // "\xff" is never valid UTF-8 and "\xc3" starts a two-byte character that the closing tag
  // breaks, so each becomes U+FFFD.
  const std::string bad = dir.Write("bad.xml", "<List><Item>/a\xff/b</Item><Item>/c\xc3</Item></List>");
  ASSERT_EQ(LoadListFromXml(loaded, bad.c_str()), result::kOk);
  EXPECT_EQ(loaded, (List{u"/a\ufffd/b", u"/c\ufffd"}));
  // Each of these files ends inside a character and before the root is closed, so the parse fails
  // and the list is kept.
  for (const char* cut : {"<List><Item>/d\xf0", "<List><Item>\xe6\x89", "\xf0"}) {
    List untouched = {u"kept"};
    EXPECT_EQ(LoadListFromXml(untouched, dir.Write("cut.xml", cut).c_str()), result::kCfgNotParsed);
    EXPECT_EQ(untouched, List{u"kept"});
  }
}

}  // namespace
