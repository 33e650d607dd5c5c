// Runs with the library's ANSI code page set to windows-1252 (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <memory>

#include "BrastelLibrary.h"
#include "JobFixture.h"
#include "ResultCodes.h"
#include "TempDir.h"

namespace {

TEST(AnsiCodePage, JobTextsKeepOnlyWhatTheCodePageHolds) {
  const BrastelLibrary& lib = BrastelLibrary::Get();
  TempDir dir;
  std::string path = dir.File("job.xml");
  auto record = PositionRecord(0);
  // The folder mixes é, the euro sign, a Chinese character and an emoji; windows-1252 holds only
  // the first two, and each of the other two becomes a single question mark, the emoji's two
  // UTF-16 units included.
  SetText(record->szSaveFolder, u"/caf\u00E9/\u20AC/\u4E2D\U0001F600");
  ASSERT_EQ(lib.SetHKCfg(*record, path.c_str()), result::kOk);
  // The file is UTF-8, and the literal is split so that the two question marks are not read as a
  // trigraph.
  EXPECT_NE(ReadFile(path).find("<szSaveFolder>/caf\xC3\xA9/\xE2\x82\xAC/?"
                                "?</szSaveFolder>"),
            std::string::npos);
  auto loaded = NewRecord();
  ASSERT_EQ(lib.GetHKCfg(loaded.get(), path.c_str(), 1), result::kOk);
  EXPECT_EQ(std::u16string(loaded->szSaveFolder), u"/caf\u00E9/\u20AC/??");
}

TEST(AnsiCodePage, SavePathsKeepOnlyWhatTheCodePageHolds) {
  const BrastelLibrary& lib = BrastelLibrary::Get();
  TempDir dir;
  std::string path = dir.Write("paths.xml", "<L><P FolderName=\"\xE4\xB8\xAD\">/\xC3\xA9</P></L>");
  std::vector<SaveFileItem> items(2);
  ASSERT_EQ(lib.GetfileCfg(items.data(), path.c_str()), result::kOk);
  // The path é is kept, while the Chinese folder name becomes a question mark.
  EXPECT_EQ(std::u16string(items[0].szSavePath), u"/\u00E9");
  EXPECT_EQ(std::u16string(items[0].szFolderName), u"?");
}

TEST(AnsiCodePage, ThePreferredScannerNameSurvivesWhole) {
  const BrastelLibrary& lib = BrastelLibrary::Get();
  TempDir dir;
  std::string path = dir.File("Preference.xml");
  char16_t name[] = u"\u4E2D\u6587 Model";
  PreferenceCfg stored{name, 0, 0, 0, 0, 2052, 0};
  // Unlike the job and path texts, the scanner name is not cut down to the code page, so its
  // Chinese characters come back whole.
  ASSERT_EQ(lib.SetPreferenceCfg(&stored, path.c_str()), result::kOk);
  PreferenceCfg loaded{};
  ASSERT_EQ(lib.GetPreferenceCfg(&loaded, path.c_str()), result::kOk);
  // The name comes back in an array that the caller owns, freed here by unique_ptr.
  std::unique_ptr<char16_t[]> owned(loaded.szSelectScannerName);
  EXPECT_EQ(std::u16string(owned.get()), name);
}

}  // namespace
