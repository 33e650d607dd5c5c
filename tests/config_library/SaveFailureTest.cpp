// Saving job and preference files where the disk or the folder does not let them be written:
// the save fails, the old file stays whole and still loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include "BrastelLibrary.h"
#include "JobFixture.h"
#include "ResultCodes.h"
#include "SmallFileSystem.h"

namespace {

enum class Trouble { kNoInode, kReadOnly, kNoInodeAndFullDisk, kFullDisk };

struct TroubleCase {
  const char* name;
  Trouble trouble;
};

// Names the case in test output instead of its bytes.
void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class SaveFailure : public ::testing::TestWithParam<TroubleCase> {
 protected:
  void Cause() {
    switch (GetParam().trouble) {
      case Trouble::kNoInode: fs_.UseUpInodes(); break;
      case Trouble::kReadOnly: ASSERT_TRUE(fs_.MakeReadOnly()); break;
      case Trouble::kNoInodeAndFullDisk:
        fs_.UseUpInodes();
        fs_.FillDisk();
        break;
      case Trouble::kFullDisk: fs_.FillDisk(); break;
    }
  }

  const BrastelLibrary& lib_ = BrastelLibrary::Get();
  // Room for a few small files and a few more names.
  SmallFileSystem fs_{16, 12};
};

TEST_P(SaveFailure, AJobFileIsKeptWhole) {
  REQUIRE_MOUNTED(fs_);
  // A small job file, so that the new one needs more room than the old one frees.
  const std::string job = fs_.File("Button_0_Cfg.xml");
  const std::string old = JobXml("<cfg m_nScanTo=\"1\">", {61, 61, 61, 61, 61, 61}, false, false);
  std::ofstream(job, std::ios::binary) << old;
  auto record = NewRecord();
  ASSERT_EQ(lib_.GetHKCfg(record.get(), job.c_str(), 1), result::kOk);
  ASSERT_NO_FATAL_FAILURE(Cause());
  const std::set<std::string> before = Names(fs_.Folder());

  for (const auto& s : kTextSettings) SetText((*record).*s.field, std::u16string(255, u'n'));
  EXPECT_EQ(lib_.SetHKCfg(*record, job.c_str()), result::kCfgNotWritten);

  EXPECT_EQ(ReadFile(job), old);
  EXPECT_EQ(Names(fs_.Folder()), before);
  auto loaded = NewRecord();
  EXPECT_EQ(lib_.GetHKCfg(loaded.get(), job.c_str(), 1), result::kOk);
}

TEST_P(SaveFailure, APreferenceFileIsKeptWhole) {
  REQUIRE_MOUNTED(fs_);
  const std::string path = fs_.File("Preference.xml");
  char16_t oldName[] = u"old model";
  PreferenceCfg stored{oldName, 1, 0, 1, 2, 1033, 3};
  ASSERT_EQ(lib_.SetPreferenceCfg(&stored, path.c_str()), result::kOk);
  const std::string old = ReadFile(path);
  ASSERT_NO_FATAL_FAILURE(Cause());

  std::u16string longName(4000, u'm');
  stored.szSelectScannerName = longName.data();
  EXPECT_EQ(lib_.SetPreferenceCfg(&stored, path.c_str()), result::kCfgNotWritten);

  EXPECT_EQ(ReadFile(path), old);
  PreferenceCfg loaded{};
  ASSERT_EQ(lib_.GetPreferenceCfg(&loaded, path.c_str()), result::kOk);
  std::unique_ptr<char16_t[]> name(loaded.szSelectScannerName);
  EXPECT_EQ(std::u16string(name.get()), u"old model");
}

INSTANTIATE_TEST_SUITE_P(, SaveFailure,
                         ::testing::Values(TroubleCase{"no_free_inode", Trouble::kNoInode},
                                           TroubleCase{"read_only_folder", Trouble::kReadOnly},
                                           TroubleCase{"no_free_inode_and_full_disk", Trouble::kNoInodeAndFullDisk},
                                           TroubleCase{"full_disk", Trouble::kFullDisk}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
