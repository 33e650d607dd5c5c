/*
 * Tests the save-path list that SetFileCfg writes and GetfileCfg reads, and the scanner-name list
 * that GetScannerNameCount loads and that GetScannerName and DeleteScannerName hand out one name
 * at a time. The Lists fixture gives each test the shared library instance, a fresh temporary
 * folder and a SavePath.xml path inside it. ScannerNames adds a helper that fetches one name and
 * frees it again. A name-count load replaces the list that GetScannerName reads, so each test
 * loads before it asks for names, and a failed load leaves that list empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BrastelLibrary.h"
#include "ResultCodes.h"
#include "TempDir.h"

namespace {

// Copies text into a fixed field with the remainder zeroed; the text must be shorter than
// kCfgTextChars.
void SetField(char16_t (&field)[kCfgTextChars], const std::u16string& text) {
  std::fill_n(field, kCfgTextChars, u'\0');
  std::copy(text.begin(), text.end(), field);
}

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Counts matches that may overlap, since each search restarts one byte after the last hit.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Lists : public ::testing::Test {
 protected:
  // An array one entry longer than the library may fill, zeroed.
  std::vector<SaveFileItem> Items(std::size_t count = SAVEFILEITEM_MAX + 1) { return std::vector<SaveFileItem>(count); }

  const BrastelLibrary& lib_ = BrastelLibrary::Get();
  TempDir dir_;
  // Declared after dir_, so the folder exists when the path is built.
  std::string paths_ = dir_.File("SavePath.xml");
};

TEST_F(Lists, SavePathsRoundTrip) {
  auto items = Items(5);
  // The second entry mixes a non-ASCII character with XML special characters and has an empty
  // folder name; the third keeps a double space.
  const std::pair<std::u16string, std::u16string> entries[] = {
      {u"/home/u/Scans", u"Scans"}, {u"/data/\u4E2D & <x>", u""}, {u"/tmp/three", u"Three  spaced"}};
  for (int i = 0; i < 3; ++i) {
    SetField(items[i].szSavePath, entries[i].first);
    SetField(items[i].szFolderName, entries[i].second);
  }
  // Entry 3 stays empty, which ends the list: the file below has only three entries and never this
  // path.
  SetField(items[4].szSavePath, u"/after/the/end");
  ASSERT_EQ(lib_.SetFileCfg(items.data(), paths_.c_str()), result::kOk);
  // Paths are written as UTF-8 element text with &, < and > escaped, and folder names as the
  // FolderName attribute.
  EXPECT_EQ(ReadFile(paths_),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SavePathList>\n"
            "    <SavePath FolderName=\"Scans\">/home/u/Scans</SavePath>\n"
            "    <SavePath FolderName=\"\">/data/\xE4\xB8\xAD &amp; &lt;x&gt;</SavePath>\n"
            "    <SavePath FolderName=\"Three  spaced\">/tmp/three</SavePath>\n</SavePathList>\n");
  auto read = Items();
  ASSERT_EQ(lib_.GetfileCfg(read.data(), paths_.c_str()), result::kOk);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::u16string(read[i].szSavePath), entries[i].first);
    EXPECT_EQ(std::u16string(read[i].szFolderName), entries[i].second);
  }
  // Nothing beyond the three written entries is filled.
  EXPECT_EQ(read[3].szSavePath[0], u'\0');
}

TEST_F(Lists, SavePathListsStopAt256) {
  auto items = Items(300);
  for (int i = 0; i < 300; ++i) SetField(items[i].szSavePath, Widen("/p" + std::to_string(i)));
  ASSERT_EQ(lib_.SetFileCfg(items.data(), paths_.c_str()), result::kOk);
  // Of 300 non-empty entries, only the first 256 are written.
  EXPECT_EQ(Count(ReadFile(paths_), "<SavePath "), 256u);

  std::string xml = "<SavePathList>\n";
  for (int i = 0; i < 300; ++i) xml += "<SavePath>/h" + std::to_string(i) + "</SavePath>\n";
  auto read = Items();
  // Reading a hand-made list of 300 also stops at 256: entries 0 to 255 get /h0 to /h255 and entry
  // 256 stays zero.
  ASSERT_EQ(lib_.GetfileCfg(read.data(), dir_.Write("hand.xml", xml + "</SavePathList>\n").c_str()), result::kOk);
  EXPECT_EQ(std::u16string(read[255].szSavePath), u"/h255");
  EXPECT_EQ(std::u16string(read[0].szFolderName), u"");  // no attribute: no name
  EXPECT_EQ(read[256].szSavePath[0], u'\0');
}

TEST_F(Lists, SavePathFailures) {
  auto items = Items(2);
  SetField(items[0].szSavePath, u"/x");
  // A folder that does not exist fails the write with its own code.
  EXPECT_EQ(lib_.SetFileCfg(items.data(), dir_.File("no/such/SavePath.xml").c_str()), result::kCfgSavePathsNotWritten);

  SetField(items[0].szFolderName, u"untouched");
  for (const std::string& path :
       {dir_.File("absent.xml"), dir_.Write("noroot.xml", "<!-- -->"), dir_.Write("broken.xml", "<a>")}) {
    // A missing, rootless or broken file still answers kOk and leaves the caller's array as it
    // was, not cleared.
    EXPECT_EQ(lib_.GetfileCfg(items.data(), path.c_str()), result::kOk);
    EXPECT_EQ(std::u16string(items[0].szSavePath), u"/x");
    EXPECT_EQ(std::u16string(items[0].szFolderName), u"untouched");
  }
}

class ScannerNames : public Lists {
 protected:
  // Fetches the name at index, copies it out, then frees it; DeleteScannerName must null the
  // caller's pointer. A null name shows as "<null>".
  std::string NameAt(int index) {
    char* name = nullptr;
    EXPECT_EQ(lib_.GetScannerName(&name, index), result::kOk);
    std::string text = name ? name : "<null>";
    EXPECT_EQ(lib_.DeleteScannerName(&name), result::kOk);
    EXPECT_EQ(name, nullptr);
    return text;
  }
};

TEST_F(ScannerNames, CountsAndHandsOutNames) {
  // 62 letters then a 3-byte character: it would end past byte 63.
  std::string longName = std::string(62, 'L') +
                         "\xE4\xB8\xAD"
                         "tail";
  std::string list = dir_.Write("names.xml", "<Names><n>Model A</n><m/><n>" + longName + "</n></Names>");
  // Every child of the root counts, so the empty <m/> is the second name.
  ASSERT_EQ(lib_.GetScannerNameCount(list.c_str()), 3);
  EXPECT_EQ(NameAt(0), "Model A");
  EXPECT_EQ(NameAt(1), "");
  // A name is cut before a character that would not fit, never inside it, so only the 62 letters
  // remain.
  EXPECT_EQ(NameAt(2), std::string(62, 'L'));
  char* name = nullptr;
  // Valid indices run from 0 to count - 1; a refused index leaves the output pointer null.
  EXPECT_EQ(lib_.GetScannerName(&name, 3), result::kCfgIndexOutOfRange);
  EXPECT_EQ(lib_.GetScannerName(&name, -1), result::kCfgIndexOutOfRange);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(lib_.DeleteScannerName(&name), result::kOk);
  // Freeing a null name, or passing no pointer at all, is accepted.
  EXPECT_EQ(lib_.DeleteScannerName(nullptr), result::kOk);
}

TEST_F(ScannerNames, FailedLoadsEmptyTheList) {
  std::string good = dir_.Write("names.xml", "<Names><n>A</n></Names>");
  const std::pair<std::string, int> cases[] = {
      {dir_.File("absent.xml"), result::kCfgNotParsed},
      {dir_.Write("broken.xml", "<Names>"), result::kCfgNotParsed},
      {dir_.Write("noroot.xml", "<?xml version=\"1.0\" ?>"), result::kCfgNoRoot},
  };
  for (const auto& [path, code] : cases) {
    // Reloading a good file first proves that the failed load below empties a list that held one
    // name.
    ASSERT_EQ(lib_.GetScannerNameCount(good.c_str()), 1);
    EXPECT_EQ(lib_.GetScannerNameCount(path.c_str()), code);
    char* name = nullptr;
    // After any failed load, even index 0 is out of range.
    EXPECT_EQ(lib_.GetScannerName(&name, 0), result::kCfgIndexOutOfRange);
  }
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

TEST_F(ScannerNames, NestsTooDeepForTheParserAreRefused) {
  // The names are the root's children; the nest hangs below the first of them.
  const std::pair<std::string, int> cases[] = {
      {"<r><n>" + Repeat("<a>", 254) + Repeat("</a>", 254) + "</n></r>", 1},
      {"<r>" + Repeat("<n/>", 5000) + "</r>", 5000},
      {"<r>" + Repeat("<n x='/>' y=\"</n>\"></n>", 300) + "</r>", 300},
      {"<r><n>" + Repeat("<a>", 100000) + Repeat("</a>", 100000) + "</n></r>", result::kCfgNotParsed},
      {"<r><n>" + Repeat("<a>/>", 100000) + "</n></r>", result::kCfgNotParsed},
      {"<r><n>" + Repeat("<a><!-- </a> --><![CDATA[</a>]]><?pi </a> ?>", 100000) + "</n></r>", result::kCfgNotParsed},
  };
  // A nest 254 deep below a name is accepted, while 100000 deep is refused. It is refused even
  // when '/>' text, comments, CDATA or processing instructions hold '</a>', since none of these
  // closes an element. Quoted attribute values holding '/>' or '</n>' end nothing either, so all
  // 300 names count.
  for (const auto& [xml, count] : cases) {
    EXPECT_EQ(lib_.GetScannerNameCount(dir_.Write("names.xml", xml).c_str()), count) << xml.substr(0, 60);
  }
}

}  // namespace
