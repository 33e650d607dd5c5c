/*
 * Tests the preference file that SetPreferenceCfg stores and GetPreferenceCfg reads. The fixture's
 * record starts at 9 in every number and points at a one-character name the fixture owns, so a
 * load that changes nothing shows. Each successful load replaces the name pointer with a new
 * array. Load takes ownership of that array and frees the one before it, so every handed-out name
 * is freed with delete[].
 */
#include <gtest/gtest.h>

#include <memory>

#include "BrastelLibrary.h"
#include "ResultCodes.h"
#include "TempDir.h"

namespace {

// Every element is named "e" because the reader goes by position, not by tag, in the order name,
// nOSDLanguage, bEnableDirectScan, nApplyWith, nShowTip, nPowerSaving, nPromptBigImageMemory.
std::string PreferenceXml(const std::vector<std::string>& texts) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cfg>\n";
  for (const auto& text : texts) xml += "    <e>" + text + "</e>\n";
  return xml + "</cfg>\n";
}

class PreferenceFile : public ::testing::Test {
 protected:
  // The record as the library leaves it; its name is freed when the test ends.
  int Load(const std::string& path) {
    int code = lib_.GetPreferenceCfg(&record_, path.c_str());
    // A failed load keeps the old pointer, which name_ already owns; a new pointer is adopted and
    // the one before it freed.
    if (record_.szSelectScannerName != name_.get()) name_.reset(record_.szSelectScannerName);
    return code;
  }

  const BrastelLibrary& lib_ = BrastelLibrary::Get();
  TempDir dir_;
  std::string path_ = dir_.File("Preference.xml");
  // Declared before record_, whose initializer takes its pointer.
  std::unique_ptr<char16_t[]> name_{new char16_t[1]{u'\0'}};
  // Members in declaration order: name, nShowTip, nPowerSaving, bEnableDirectScan,
  // nPromptBigImageMemory, nOSDLanguage, nApplyWith, as the round-trip test's values show.
  PreferenceCfg record_{name_.get(), 9, 9, 9, 9, 9, 9};
};

TEST_F(PreferenceFile, RoundTripAndLayout) {
  char16_t name[] = u"Model \u4E2D\u6587 \U0001F600";
  PreferenceCfg stored{name, 1, 0, 1, 200, 2052, 3};
  ASSERT_EQ(lib_.SetPreferenceCfg(&stored, path_.c_str()), result::kOk);  // before any load
  // The file order differs from the struct's: the language comes right after the name and the
  // big-image threshold last. Non-ASCII text, including a character beyond 16 bits, is written as
  // UTF-8.
  EXPECT_EQ(ReadFile(path_),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cfg>\n"
            "    <szSelectScannerName>Model \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80</szSelectScannerName>\n"
            "    <nOSDLanguage>2052</nOSDLanguage>\n    <bEnableDirectScan>1</bEnableDirectScan>\n"
            "    <nApplyWith>3</nApplyWith>\n    <nShowTip>1</nShowTip>\n    <nPowerSaving>0</nPowerSaving>\n"
            "    <nPromptBigImageMemory>200</nPromptBigImageMemory>\n</cfg>\n");
  ASSERT_EQ(Load(path_), result::kOk);
  EXPECT_EQ(std::u16string(record_.szSelectScannerName), name);
  EXPECT_EQ(record_.nOSDLanguage, 2052);
  EXPECT_EQ(record_.bEnableDirectScan, 1);
  EXPECT_EQ(record_.nApplyWith, 3);
  EXPECT_EQ(record_.nShowTip, 1);
  EXPECT_EQ(record_.nPowerSaving, 0);
  EXPECT_EQ(record_.nPromptBigImageMemory, 200);
}

TEST_F(PreferenceFile, ReadsFlagsAndTheLowByteByPosition) {
  // Eight values, one more than needed, are accepted. Leading spaces and trailing junk are ignored
  // (" 1031" gives 1031, "2x" gives 2), any nonzero flag becomes 1, and the last number keeps only
  // its low byte: 300 is 256 + 44, giving 44.
  ASSERT_EQ(Load(dir_.Write("p.xml", PreferenceXml({"", " 1031", "-2", "2x", "5", "0", "300", "extra"}))), result::kOk);
  // An empty element still yields an allocated, empty name.
  ASSERT_NE(record_.szSelectScannerName, nullptr);
  EXPECT_EQ(record_.szSelectScannerName[0], u'\0');
  EXPECT_EQ(record_.nOSDLanguage, 1031);
  EXPECT_EQ(record_.bEnableDirectScan, 1);
  EXPECT_EQ(record_.nApplyWith, 2);
  EXPECT_EQ(record_.nShowTip, 1);
  EXPECT_EQ(record_.nPowerSaving, 0);
  EXPECT_EQ(record_.nPromptBigImageMemory, 44);
}

TEST_F(PreferenceFile, FailedLoadsLeaveTheRecordAlone) {
  // Six values, one short, fail with kCfgWrongCount, just as unreadable or rootless files fail.
  const std::pair<std::string, int> cases[] = {
      {"", result::kCfgNotParsed},
      {"<cfg><unclosed></cfg>", result::kCfgNotParsed},
      {"<?xml version=\"1.0\" ?>", result::kCfgNoRoot},
      {PreferenceXml({"name", "1033", "0", "0", "1", "0"}), result::kCfgWrongCount},
  };
  // Case n uses case<n>.xml; empty content writes no file, so the first case loads a missing file.
  int n = 0;
  for (const auto& [content, code] : cases) {
    std::string path = dir_.File("case" + std::to_string(n++) + ".xml");
    if (!content.empty()) dir_.Write("case" + std::to_string(n - 1) + ".xml", content);
    EXPECT_EQ(Load(path), code) << content;
    // Every failure leaves both the name pointer and the numbers untouched.
    EXPECT_EQ(record_.szSelectScannerName, name_.get());
    EXPECT_EQ(record_.nOSDLanguage, 9);
    EXPECT_EQ(record_.nShowTip, 9);
  }
}

TEST_F(PreferenceFile, StoreRejectsMissingArguments) {
  char16_t name[] = u"x";
  PreferenceCfg stored{name, 0, 0, 0, 0, 1033, 0};
  PreferenceCfg nameless{nullptr, 0, 0, 0, 0, 1033, 0};
  // A null record, a null or empty path and a null name are refused before any file is created.
  EXPECT_EQ(lib_.SetPreferenceCfg(nullptr, path_.c_str()), result::kCfgBadArgument);
  EXPECT_EQ(lib_.SetPreferenceCfg(&stored, nullptr), result::kCfgBadArgument);
  EXPECT_EQ(lib_.SetPreferenceCfg(&stored, ""), result::kCfgBadArgument);
  EXPECT_EQ(lib_.SetPreferenceCfg(&nameless, path_.c_str()), result::kCfgBadArgument);
  EXPECT_FALSE(std::filesystem::exists(path_));
  // A missing folder fails at the write, with a different code.
  EXPECT_EQ(lib_.SetPreferenceCfg(&stored, dir_.File("no/such/Preference.xml").c_str()), result::kCfgNotWritten);
  EXPECT_EQ(lib_.GetPreferenceCfg(nullptr, path_.c_str()), result::kCfgBadArgument);
}

TEST_F(PreferenceFile, EveryLoadHandsOutANewName) {
  std::string path = dir_.Write("p.xml", PreferenceXml({"Scanner A", "1033", "0", "0", "1", "0", "0"}));
  // Calls the library directly, so each handed-out name is owned below and not by the fixture.
  ASSERT_EQ(lib_.GetPreferenceCfg(&record_, path.c_str()), result::kOk);
  std::unique_ptr<char16_t[]> first(record_.szSelectScannerName);
  ASSERT_EQ(lib_.GetPreferenceCfg(&record_, path.c_str()), result::kOk);
  std::unique_ptr<char16_t[]> second(record_.szSelectScannerName);
  // The second load allocates afresh rather than reusing the first array, which stays valid.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(std::u16string(first.get()), u"Scanner A");
  EXPECT_EQ(std::u16string(second.get()), u"Scanner A");
}

}  // namespace
