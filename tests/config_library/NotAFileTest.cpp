// Settings, list and language files that are not regular files, or far larger than any the
// program writes, are refused at once: the start goes on with defaults instead of waiting on a
// FIFO that nobody writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BrastelLibrary.h"
#include "JobFixture.h"
#include "SettingsLoaders.h"
#include "ProfileFile.h"
#include "ResultCodes.h"
#include "TempDir.h"

namespace {

enum class Kind { kFifo, kFolder };

std::string MakeNonFile(const TempDir& dir, Kind kind) {
  const std::string path = dir.File(kind == Kind::kFifo ? "fifo.xml" : "folder.xml");
  if (kind == Kind::kFifo) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else {
    std::filesystem::create_directory(path);
  }
  return path;
}

struct SettingsFile {
  const char* name;
  int (*load)(const std::string& path);
};

void PrintTo(const SettingsFile& c, std::ostream* os) { *os << c.name; }

// The save-path list answers 0 whatever it read: a refused file leaves the caller's array
// untouched.
int LoadSavePaths(const std::string& path) {
  std::vector<SaveFileItem> items(SAVEFILEITEM_MAX);
  items[0].szSavePath[0] = u'k';
  BrastelLibrary::Get().GetfileCfg(items.data(), path.c_str());
  return items[0].szSavePath[0] == u'k' ? result::kCfgNotParsed : result::kOk;
}

int LoadScannerNames(const std::string& path) { return BrastelLibrary::Get().GetScannerNameCount(path.c_str()); }

class NotAFile : public ::testing::TestWithParam<SettingsFile> {
 protected:
  TempDir dir_;
};

TEST_P(NotAFile, AFifoOrAFolderIsRefusedWithoutWaiting) {
  for (Kind kind : {Kind::kFifo, Kind::kFolder}) {
    SCOPED_TRACE(kind == Kind::kFifo ? "FIFO" : "folder");
    EXPECT_EQ(GetParam().load(MakeNonFile(dir_, kind)), result::kCfgNotParsed);
  }
}

INSTANTIATE_TEST_SUITE_P(, NotAFile,
                         ::testing::Values(SettingsFile{"job", LoadJob}, SettingsFile{"preference", LoadPreference},
                                           SettingsFile{"save_paths", LoadSavePaths},
                                           SettingsFile{"scanner_names", LoadScannerNames}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

std::string ItemList() {
  std::string xml = "<Items>\n";
  for (int i = 0; i < UI_ITEM_LIST_COUNT; ++i) xml += "<i>Item" + std::to_string(i) + "</i>\n";
  return xml + "</Items>\n";
}

// A language file that cannot be read is passed over like a missing one: the English file is
// used instead. One that is only large is read: its size is in its comments.
TEST(NotALanguageFile, AFifoAFolderOrAFileTooLargeToReadFallsBackToEnglish) {
  const struct {
    const char* name;
    void (*make)(const std::string& path);
    const char16_t* caption;
  } cases[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, u"Big"},
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, u"Big"},
      {"larger than is ever read", [](const std::string& path) {
         std::ofstream(path) << "[ROOT]\nItem7=Gross\n";
         std::filesystem::resize_file(path, kMaxProfileFileBytes + 1);
       }, u"Big"},
      {"6 MiB of comments", [](const std::string& path) {
         std::ofstream(path) << std::string(6 << 20, ';') << "\n[ROOT]\nItem7=Gross\n";
       }, u"Gross"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string items = dir.Write("ScannerBrastel.xml", ItemList());
    dir.Write("en-us.ini", "[ROOT]\nItem7=Big\n");
    c.make(dir.File("de-de.ini"));
    std::vector<UIItemCfg> slots(UI_ITEM_SLOT_COUNT);
    ASSERT_EQ(BrastelLibrary::Get().GetScannerBrastel(1031, dir.path().c_str(), slots.data(), items.c_str()),
              result::kOk);
    ASSERT_NE(slots[7].szText, nullptr);
    EXPECT_EQ(std::u16string(slots[7].szText), c.caption);
    for (UIItemCfg& slot : slots) delete[] slot.szText;
  }
}

}  // namespace
