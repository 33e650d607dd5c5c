/*
 * Checks the configuration object's job, preference and language handling against a temporary
 * program folder. Each fixture test copies the Brastel library into that folder and loads it into
 * the object before any call; without it, every call answers the no-procedure code and leaves its
 * output untouched. Jobs are read from the user's copy of the button files, and preferences are
 * loaded and saved through that same user folder. InitLanguage reads the preference, picks a
 * language, then loads the caption table and after it the error table. Several tests read back
 * through a second object to see what actually reached the disk.
 */
#include "AppFolders.h"
#include "CCfgObject.h"
#include "ProgramFolder.h"
#include "ResultCodes.h"
#include "EnvGuard.h"
#include "UserCfgFiles.h"
#include "MissingTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A null pointer becomes an empty string, so a missing text compares equal to u"" instead of
// failing the comparison.
std::u16string Text(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

TEST(CfgObjectWithoutLibrary, EveryOperationAnswersMinus99) {
  // A program folder exists, but nothing is loaded into the object's loader, so no call finds its
  // library function.
  ProgramFolder prog;
  CCfgObject cfg;
  ButtonCfg job{};
  EXPECT_EQ(cfg.ReadButtonJob(2, JobLimits{}, &job), CFG_ERR_NO_PROC);
  EXPECT_EQ(cfg.EditJobFile(prog.Path("HKCfg/Button_0_Cfg_Def.xml"), 0, false, [](ButtonCfg&) {}), CFG_ERR_NO_PROC);
  EXPECT_EQ(cfg.LoadPreference(), CFG_ERR_NO_PROC);
  EXPECT_EQ(cfg.SavePreference(), CFG_ERR_NO_PROC);
  EXPECT_EQ(cfg.LoadUITextTable(1033), CFG_ERR_NO_PROC);
  EXPECT_EQ(cfg.LoadErrorInfoTable(1033), CFG_ERR_NO_PROC);
  // The language calls answer -1 rather than the library error code.
  EXPECT_EQ(cfg.InitLanguage(), -1);
  EXPECT_EQ(cfg.GetUITextLangId(), -1);
  // The job record stays zeroed: a failed read writes nothing into the caller's record.
  EXPECT_EQ(job.m_nScanTo, 0);
  EXPECT_EQ(Text(job.szJobName), u"");
  EXPECT_EQ(cfg.GetSelectedScannerName(), u"");
  // Even without the library, GetUIText hands back an empty string rather than nothing.
  EXPECT_STREQ(reinterpret_cast<const char*>(cfg.GetUIText(0)), "");
  // The shipped default was never touched.
  EXPECT_NE(ReadFile(prog.Path("HKCfg/Preference.xml")).find("1033"), std::string::npos);
}

class CfgObjectTest : public testing::Test {
 protected:
  // Skips the test when the library is not in the distribution folder; otherwise loading must
  // succeed, since every later call relies on its functions.
  void SetUp() override {
    if (!m_prog.AddBrastel()) {
      SKIP_WITHOUT_TOOL("Brastel.so is not installed in " << QUILLON_DIST_DIR);
    }
    ASSERT_TRUE(m_cfg.GetDllLoader().LoadOnce(GetBrastelLibraryPathA()));
  }

  // The user's own preference file, written after the first use has made the user folder.
  void WriteUserPreference(const std::string& scanner, int language) {
    // Asking for the preference path creates the user folder with the copied defaults first, so
    // the write that follows lands in an existing folder.
    GetMyCfgFilePathByType(CFG_FILE_PREFERENCE);
    m_prog.WritePreference("HKCfg/" + GetUserFolderName() + "/Preference.xml", scanner, language);
  }

  std::string UserFile(const std::string& name) { return m_prog.Path("HKCfg/" + GetUserFolderName() + "/" + name); }

  ProgramFolder m_prog;
  CCfgObject m_cfg;
};

TEST_F(CfgObjectTest, ReadButtonJobReadsTheUsersJobOfThatButton) {
  // On first use the user's copy is made from this default, so the name and resolution expected
  // below are what WriteJob stores for destination 4.
  m_prog.WriteJob("HKCfg/Button_2_Cfg_Def.xml", "Third", 4);
  ButtonCfg job{};
  ASSERT_EQ(m_cfg.ReadButtonJob(2, JobLimits{}, &job), 0);
  EXPECT_EQ(job.m_nScanTo, 4);
  EXPECT_EQ(Text(job.szJobName), u"Third-4");
  EXPECT_EQ(job.nScanResolution, 104);
}

TEST_F(CfgObjectTest, ReadButtonJobOfAMissingFileFails) {
  // Creating the user folder and then deleting button 1's copy leaves a missing file rather than a
  // missing folder.
  GetMyCfgFilePathByType(CFG_FILE_BUTTON, 1);
  fs::remove(UserFile("Button_1_Cfg.xml"));
  ButtonCfg job{};
  EXPECT_EQ(m_cfg.ReadButtonJob(1, JobLimits{}, &job), result::kCfgNotParsed);
}

TEST_F(CfgObjectTest, SavedJobComesBackAndTheDefaultStaysAsShipped) {
  const std::string shipped = ReadFile(m_prog.Path("HKCfg/Button_0_Cfg_Def.xml"));
  ButtonCfg job{};
  ASSERT_EQ(m_cfg.ReadButtonJob(0, JobLimits{}, &job), 0);
  // Non-ASCII characters check that UTF-16 text survives the save and the reload.
  const std::u16string folder = u"/home/u/\u626b\u63cf";
  ASSERT_EQ(m_cfg.EditJobFile(GetMyCfgFilePathByType(CFG_FILE_BUTTON, 0), job.m_nScanTo, false,
                              [&](ButtonCfg& stored) {
                                std::copy(folder.begin(), folder.end(), stored.szSaveFolder);
                                // The terminating zero is written by hand because std::copy adds
                                // none.
                                stored.szSaveFolder[folder.size()] = 0;
                                stored.nScanResolution = 600;
                              }),
            0);

  // A fresh object reads the file back, so the values come from disk and not from anything the
  // first object holds.
  CCfgObject other;
  ASSERT_TRUE(other.GetDllLoader().LoadOnce(GetBrastelLibraryPathA()));
  ButtonCfg read{};
  ASSERT_EQ(other.ReadButtonJob(0, JobLimits{}, &read), 0);
  EXPECT_EQ(read.nScanResolution, 600);
  EXPECT_EQ(Text(read.szSaveFolder), folder);
  // The save went only to the user's copy; the shipped default is byte for byte as before.
  EXPECT_EQ(ReadFile(m_prog.Path("HKCfg/Button_0_Cfg_Def.xml")), shipped);
}

// The object keeps its own copy of the scanner name: a second load replaces it, and a failed load
// keeps the name and every preference value from the last good load.
TEST_F(CfgObjectTest, ScannerNameIsOwnedAcrossLoadsAndKeptOnFailure) {
  ASSERT_EQ(m_cfg.LoadPreference(), 0);
  EXPECT_EQ(m_cfg.GetSelectedScannerName(), u"Model-A");
  WriteUserPreference("Model-B", 1031);
  ASSERT_EQ(m_cfg.LoadPreference(), 0);  // the first name is freed (the leak check sees it)
  EXPECT_EQ(m_cfg.GetSelectedScannerName(), u"Model-B");
  EXPECT_EQ(m_cfg.GetPreference().nOSDLanguage, 1031);

  fs::remove(UserFile("Preference.xml"));
  // With the user's preference file gone, loading reports not parsed and does not fall back to the
  // shipped default.
  EXPECT_EQ(m_cfg.LoadPreference(), result::kCfgNotParsed);
  EXPECT_EQ(m_cfg.GetSelectedScannerName(), u"Model-B");
  EXPECT_EQ(m_cfg.GetPreference().nOSDLanguage, 1031);
  EXPECT_EQ(m_cfg.GetPreference().nShowTip, 1);
}

TEST_F(CfgObjectTest, SavedPreferenceKeepsTheNewScannerName) {
  ASSERT_EQ(m_cfg.LoadPreference(), 0);
  // The setters change only the object; SavePreference writes both values, and the reload shows
  // the accented name round-trips.
  m_cfg.SetSelectedScannerName(u"Model-\u00c9");
  PreferenceCfg values = m_cfg.GetPreference();
  values.nApplyWith = 2;
  m_cfg.SetPreference(values);
  ASSERT_EQ(m_cfg.SavePreference(), 0);
  ASSERT_EQ(m_cfg.LoadPreference(), 0);
  EXPECT_EQ(m_cfg.GetSelectedScannerName(), u"Model-\u00c9");
  EXPECT_EQ(m_cfg.GetPreference().nApplyWith, 2);
}

// The language as the user's preference file holds it, read by an object of its own.
int StoredLanguage() {
  // A separate object reads the file on disk; its return codes are ignored, so only the language
  // value is checked.
  CCfgObject reader;
  reader.GetDllLoader().LoadOnce(GetBrastelLibraryPathA());
  reader.LoadPreference();
  return reader.GetPreference().nOSDLanguage;
}

TEST_F(CfgObjectTest, SystemLanguageIsChosenAndSavedWhenThePreferenceHoldsNone) {
  struct Case {
    int stored;
    const char* locale;
    int chosen;
  };
  // A stored 0 or negative language is replaced by the one LC_ALL names, such as 1031 for de_DE,
  // and the test expects 1033 for pt_BR. Stored 2057 and 3076 also end as 1033 whatever the
  // locale. In every case the choice is written back to the user's file.
  for (const Case& c : {Case{0, "de_DE.UTF-8", 1031}, Case{-5, "ru_RU.UTF-8", 1049}, Case{0, "pt_BR.UTF-8", 1033},
                        Case{2057, "de_DE.UTF-8", 1033}, Case{3076, "de_DE.UTF-8", 1033}}) {
    // LC_ALL overrides the other locale variables; the guard restores it at the end of each pass.
    EnvGuard all("LC_ALL", c.locale);
    // A new object for each pass, so no language chosen in an earlier case is remembered.
    CCfgObject cfg;
    ASSERT_TRUE(cfg.GetDllLoader().LoadOnce(GetBrastelLibraryPathA()));
    WriteUserPreference("Model-A", c.stored);
    EXPECT_EQ(cfg.InitLanguage(), 0) << c.stored << " " << c.locale;
    EXPECT_EQ(cfg.GetUITextLangId(), c.chosen);
    EXPECT_EQ(cfg.GetPreference().nOSDLanguage, c.chosen);
    EXPECT_EQ(StoredLanguage(), c.chosen);
  }
}

TEST_F(CfgObjectTest, AStoredLanguageIsUsedReadOnceAndNotSaved) {
  // The shipped preference changes before the user folder exists, so the user copy starts with
  // 1049 and InitLanguage has no reason to rewrite it.
  m_prog.WritePreference("HKCfg/Preference.xml", "Model-A", 1049);
  GetMyCfgFilePathByType(CFG_FILE_PREFERENCE);
  const std::string before = ReadFile(UserFile("Preference.xml"));
  ASSERT_EQ(m_cfg.InitLanguage(), 0);
  EXPECT_EQ(Text(m_cfg.GetUIText(0)), u"ru-ru:0");
  EXPECT_EQ(Text(m_cfg.GetUIText(262)), u"ru-ru:209");
  // An identifier with no entry in the table reads as empty.
  EXPECT_EQ(Text(m_cfg.GetUIText(123)), u"");
  ErrorInfo info{};
  ASSERT_TRUE(m_cfg.FindErrorInfo(214, &info));
  EXPECT_EQ(info.bShow, 0);
  EXPECT_EQ(Text(info.szMessage), u"ru-ru:214");
  EXPECT_EQ(ReadFile(UserFile("Preference.xml")), before);

  // While the language stays, nothing is read again: not even a broken list is noticed.
  const char16_t* caption = m_cfg.GetUIText(5);
  // Breaking both tables on disk shows that a second call with the same language rereads neither;
  // the same pointer comes back.
  m_prog.Write("Brastel/ScannerBrastel.xml", "broken");
  m_prog.Write("Brastel/ErrorInfo.xml", "broken");
  EXPECT_EQ(m_cfg.InitLanguage(), 0);
  EXPECT_EQ(m_cfg.GetUIText(5), caption);
}

TEST_F(CfgObjectTest, LanguageChangeReloadsBothTablesAndOldTextsStayValid) {
  m_prog.WritePreference("HKCfg/Preference.xml", "Model-A", 1033);
  ASSERT_EQ(m_cfg.InitLanguage(), 0);
  // The pointer is kept to prove it still reads the English text after the tables are swapped.
  const char16_t* english = m_cfg.GetUIText(35);
  ASSERT_EQ(Text(english), u"en-us:35");

  PreferenceCfg values = m_cfg.GetPreference();
  values.nOSDLanguage = 2052;
  m_cfg.SetPreference(values);
  // InitLanguage takes its language from the saved preference, so the change is saved before
  // calling it.
  ASSERT_EQ(m_cfg.SavePreference(), 0);
  ASSERT_EQ(m_cfg.InitLanguage(), 0);
  EXPECT_EQ(Text(m_cfg.GetUIText(35)), u"zh-cn:35");
  EXPECT_EQ(m_cfg.GetErrorInfoLangId(), 2052);
  ErrorInfo info{};
  ASSERT_TRUE(m_cfg.FindErrorInfo(106, &info));
  EXPECT_EQ(Text(info.szMessage), u"zh-cn:106");
  EXPECT_EQ(Text(english), u"en-us:35");  // a replaced text is not freed while the object lives
}

TEST_F(CfgObjectTest, MissingLanguageFileKeepsTheTextsAndIsTriedAgain) {
  m_prog.WritePreference("HKCfg/Preference.xml", "Model-A", 1031);
  fs::remove(m_prog.Path("Brastel/de-de.ini"));
  fs::remove(m_prog.Path("Brastel/en-us.ini"));
  // With neither the German nor the English file present, InitLanguage fails and sets no caption
  // language; a later call tries again once the file appears.
  EXPECT_EQ(m_cfg.InitLanguage(), -1);
  EXPECT_EQ(m_cfg.GetUITextLangId(), -1);
  EXPECT_EQ(Text(m_cfg.GetUIText(0)), u"");

  m_prog.WriteLanguage("de-de");
  EXPECT_EQ(m_cfg.InitLanguage(), 0);
  EXPECT_EQ(Text(m_cfg.GetUIText(0)), u"de-de:0");

  // A change to a language without a file keeps the previous texts, and the error table is
  // not read in that step.
  fs::remove(m_prog.Path("Brastel/de-de.ini"));
  PreferenceCfg values = m_cfg.GetPreference();
  values.nOSDLanguage = 1049;
  m_cfg.SetPreference(values);
  m_cfg.SavePreference();
  // The Russian file goes after 1049 is saved, so the switch fails: captions stay German, the
  // caption id reads -1, and the error table stays at 1031 because it is read only after the
  // captions load.
  fs::remove(m_prog.Path("Brastel/ru-ru.ini"));
  EXPECT_EQ(m_cfg.InitLanguage(), -1);
  EXPECT_EQ(Text(m_cfg.GetUIText(0)), u"de-de:0");
  EXPECT_EQ(m_cfg.GetUITextLangId(), -1);
  EXPECT_EQ(m_cfg.GetErrorInfoLangId(), 1031);

  m_prog.WriteLanguage("ru-ru");
  EXPECT_EQ(m_cfg.InitLanguage(), 0);
  EXPECT_EQ(Text(m_cfg.GetUIText(0)), u"ru-ru:0");
  EXPECT_EQ(m_cfg.GetErrorInfoLangId(), 1049);
}

TEST_F(CfgObjectTest, ErrorTableFailureLeavesTheCaptionsAndIsReadNextTime) {
  m_prog.WritePreference("HKCfg/Preference.xml", "Model-A", 1033);
  fs::remove(m_prog.Path("Brastel/ErrorInfo.xml"));
  // Captions load before the error table, so a missing error file still sets the caption language
  // to 1033 while the error id stays -1.
  EXPECT_EQ(m_cfg.InitLanguage(), -1);
  EXPECT_EQ(m_cfg.GetUITextLangId(), 1033);
  EXPECT_EQ(m_cfg.GetErrorInfoLangId(), -1);
  // A null output pointer is accepted; the call then only reports whether the code exists.
  EXPECT_FALSE(m_cfg.FindErrorInfo(106, nullptr));

  // A minimal error file is picked up on the next call, although the language has not changed.
  m_prog.Write("Brastel/ErrorInfo.xml", "<E><M code=\"106\" show=\"1\">E106</M></E>");
  EXPECT_EQ(m_cfg.InitLanguage(), 0);
  EXPECT_TRUE(m_cfg.FindErrorInfo(106, nullptr));
}

}  // namespace
