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
  CodePageGuard codePages("WINDOWS-1252", "CP437");
  TempDir dir;
  const std::string path = dir.File("SavePathList.xml");
  const List saved = {u"/home/a/Scans", u"", u"/home/a/\u626b\u63cf", u"C & <D>"};
  ASSERT_EQ(SaveListToXml(saved, path.c_str()), result::kOk);
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u) << text;
  EXPECT_NE(text.find("    <Item>/home/a/\xe6\x89\xab\xe6\x8f\x8f</Item>"), std::string::npos) << text;
  EXPECT_NE(text.find("    <Item />"), std::string::npos) << text;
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
  EXPECT_EQ(loaded, (List{u"/a", u"", u"/b"}));
}

TEST(StringListFile, ListsAboveTheSizeLimitAreRefusedBeforeParsing) {
  TempDir dir;
  // Blank lines between the elements make the file up to the limit.
  std::string xml = "<List>\n<Item>a</Item></List>";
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
    const List longer(200, std::u16string(100, u'p'));
    EXPECT_EQ(SaveListToXml(longer, path.c_str()), result::kCfgNotWritten);
    EXPECT_EQ(ReadFile(path), old);
    List loaded;
    EXPECT_EQ(LoadListFromXml(loaded, path.c_str()), result::kOk);
    EXPECT_EQ(loaded, List{u"/old"});
  }
}

}  // namespace
