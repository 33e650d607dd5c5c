// A job file that cannot be read, or that holds settings out of range, must not disable its
// button: the damaged file is kept aside and named in a notice, the button runs its default
// job, and the user's other files stay as they were.
#include "AppFolders.h"
#include "CCfgObject.h"
#include "HandleStatusCode.h"
#include "JobRecordRules.h"
#include "ProgramFolder.h"
#include "ScanUiPort.h"
#include "ResultCodes.h"
#include "UserCfgFiles.h"
#include "MissingTool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Null pointers compare as empty strings.
std::u16string Text(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Stands in for the scan user interface: it records every notice text and gives fixed answers to
// every question, so a test can count and read the notices that a job read raised.
class NoticeCollector : public ScanUiPort {
 public:
  void PostStatusDialog(int, long long) override {}
  void PostPanel(int, long long) override {}
  int ShowStatusBox(const std::u16string&, bool) override { return 1; }
  void ShowNotice(const std::u16string& text) override { notices.push_back(text); }
  void PressStatusCancel() override {}
  ContinueAnswer AskContinue(int) override { return ContinueAnswer::kFinish; }
  void ShowScanFailed() override {}
  int AskDeleteAfterPrint() override { return 2; }
  bool AskKeepPages() override { return true; }
  void ConfirmContinue() override {}

  std::vector<std::u16string> notices;
};

class DamagedJobFile : public testing::Test {
 protected:
  void SetUp() override {
    if (!m_prog.AddBrastel()) SKIP_WITHOUT_TOOL("Brastel.so is not installed in " << QUILLON_DIST_DIR);
    // The error table holds only code 234, and the English captions give its text, so a damage
    // notice carries the words Job file damaged.
    m_prog.Write("Brastel/ErrorInfo.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ErrorInfo>\n"
                 "<Error code=\"234\" show=\"1\">E234</Error>\n</ErrorInfo>\n");
    m_prog.Write("Brastel/en-us.ini", "[ROOT]\nE234=Job file damaged\n");
    // The object is the shared instance, so TearDown must unregister the port and delete the
    // instance, or the next test would inherit this one's state.
    m_cfg = CCfgObject::GetInstance();
    ASSERT_TRUE(m_cfg->GetDllLoader().LoadOnce(GetBrastelLibraryPathA()));
    ASSERT_EQ(m_cfg->LoadErrorInfoTable(1033), 0);
    SetScanUiPort(&m_ui);
    // Making the user folder here copies every default button file, which the tests then damage or
    // compare against.
    GetMyCfgFilePathByType(CFG_FILE_BUTTON, 0);  // the user folder with the copied defaults
  }
  void TearDown() override {
    SetScanUiPort(nullptr);
    CCfgObject::DeleteInstance();
  }

  std::string UserFile(const std::string& name) { return m_prog.Path("HKCfg/" + GetUserFolderName() + "/" + name); }

  ProgramFolder m_prog;
  CCfgObject* m_cfg = nullptr;
  NoticeCollector m_ui;
};

// Renders a job for the given destination into a scratch file and returns its text, so a test can
// write a valid or tampered copy into the user folder.
std::string UserJob(const ProgramFolder& prog, int scanTo) {
  prog.WriteJob("scratch.xml", "Mine", scanTo);
  return ReadFile(prog.Path("scratch.xml"));
}

TEST_F(DamagedJobFile, IsKeptAsideNamedAndTheDefaultJobRuns) {
  // Each maker builds one kind of damage from the good text: half a file, one padded past 4 MiB,
  // bytes that are not XML, a destination out of range, or a folder or FIFO where the file should
  // be.
  const struct {
    const char* name;
    void (*make)(const std::string& path, const std::string& good);
  } cases[] = {
      {"cut short", [](const std::string& p, const std::string& g) { std::ofstream(p) << g.substr(0, g.size() / 2); }},
      {"over 4 MiB",
       [](const std::string& p, const std::string& g) {
         // The last seven characters are dropped and a closing tag follows the padding, so the
         // size is what sets this file apart.
         std::ofstream(p) << g.substr(0, g.size() - 7) << std::string(5 * 1024 * 1024, ' ') << "</cfg>\n";
       }},
      {"binary", [](const std::string& p, const std::string&) { std::ofstream(p) << std::string("\x7f\0\x01\xff", 4); }},
      {"destination -1",
       [](const std::string& p, const std::string& g) {
         std::string text = g;
         // UserJob with destination 1 writes m_nScanTo="1"; 13 is the length of that attribute
         // text, which is swapped for an out-of-range value.
         std::ofstream(p) << text.replace(text.find("m_nScanTo=\"1\""), 13, "m_nScanTo=\"-1\"");
       }},
      {"destination 99",
       [](const std::string& p, const std::string& g) {
         std::string text = g;
         std::ofstream(p) << text.replace(text.find("m_nScanTo=\"1\""), 13, "m_nScanTo=\"99\"");
       }},
      {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
      {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  const std::string good = UserJob(m_prog, 1);
  const std::string path = UserFile("Button_1_Cfg.xml");
  // Button 2's copy is read before any damage, so every pass can check it was left alone.
  const std::string otherButton = ReadFile(UserFile("Button_2_Cfg.xml"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    // remove_all is needed because a kept copy from the folder case is itself a folder.
    fs::remove_all(path + ".damaged");
    m_ui.notices.clear();
    c.make(path, good);
    // The kind is noted before the read, so the test can check the kept copy is the very folder,
    // FIFO or file that was moved aside.
    const auto kind = fs::symlink_status(path).type();
    ButtonCfg job{};
    // The read still succeeds: the user's file is restored from the default and its job,
    // Default1-0, is returned.
    ASSERT_EQ(m_cfg->ReadButtonJob(1, JobLimits{}, &job), 0);
    EXPECT_EQ(Text(job.szJobName), u"Default1-0");
    EXPECT_EQ(fs::symlink_status(path + ".damaged").type(), kind) << "kept aside as it was";
    EXPECT_EQ(ReadFile(path), ReadFile(m_prog.Path("HKCfg/Button_1_Cfg_Def.xml")));
    ASSERT_EQ(m_ui.notices.size(), 1u);
    EXPECT_NE(m_ui.notices[0].find(u"Job file damaged"), std::u16string::npos);
    // The notice names the kept copy's path so the user can find it.
    EXPECT_NE(m_ui.notices[0].find(AnsiToWString(path + ".damaged")), std::u16string::npos);
    EXPECT_EQ(ReadFile(UserFile("Button_2_Cfg.xml")), otherButton);
  }
}

// A second damaged file gets .1 added to the kept name, so the first kept copy is not overwritten.
TEST_F(DamagedJobFile, ASecondDamagedFileNeverReplacesTheFirstKeptAside) {
  const std::string path = UserFile("Button_0_Cfg.xml");
  for (const char* content : {"first", "second"}) {
    // Each pass overwrites the restored default with a new broken text before reading again.
    std::ofstream(path) << content;
    ButtonCfg job{};
    ASSERT_EQ(m_cfg->ReadButtonJob(0, JobLimits{}, &job), 0);
  }
  EXPECT_EQ(ReadFile(path + ".damaged"), "first");
  EXPECT_EQ(ReadFile(path + ".damaged.1"), "second");
}

TEST_F(DamagedJobFile, AMissingFileIsNoDamage) {
  fs::remove(UserFile("Button_3_Cfg.xml"));
  ButtonCfg job{};
  // A missing file reports not parsed, with no notice and no kept copy: only a file that is
  // present counts as damaged.
  EXPECT_EQ(m_cfg->ReadButtonJob(3, JobLimits{}, &job), result::kCfgNotParsed);
  EXPECT_TRUE(m_ui.notices.empty());
  EXPECT_FALSE(fs::exists(UserFile("Button_3_Cfg.xml.damaged")));
}

// Settings out of range take the default job's; the file's other destinations survive the
// job's save.
TEST_F(DamagedJobFile, OutOfRangeSettingsTakeTheDefaultsAndTheFileKeepsTheRest) {
  std::string text = UserJob(m_prog, 2);
  std::size_t third = text.find("<D2>");
  // Settings 2 (template) and 19 (paper size) of destination 2.
  for (int setting = 0; setting <= 19; ++setting) third = text.find("<S>", third + 1);
  // The four characters replaced are the tag and the first character of its value, so the setting
  // becomes 1000000.
  text.replace(third, 4, "<S>1000000");
  // The first <S>0</S> after <D2> is the template; it becomes 10000 characters, far over the 128
  // the rules allow.
  const std::size_t templ = text.find("<S>0</S>", text.find("<D2>"));
  text.replace(templ, 8, "<S>" + std::string(10000, 't') + "</S>");
  const std::string path = UserFile("Button_0_Cfg.xml");
  std::ofstream(path) << text;
  ButtonCfg job{};
  ASSERT_EQ(m_cfg->ReadButtonJob(0, JobLimits{}, &job), 0);
  EXPECT_EQ(Text(job.szJobName), u"Mine-2");
  // Both bad settings take the default job's values without a notice: the file is not treated as
  // damaged.
  EXPECT_EQ(job.nScanSize, 0);
  EXPECT_EQ(Text(job.szFileNameTemplate), u"0");
  EXPECT_TRUE(m_ui.notices.empty());
  // Saving through EditJobFile rewrites destination 2; reading destination 4 afterwards shows the
  // rest of the file survived.
  ASSERT_EQ(m_cfg->EditJobFile(path, job.m_nScanTo, false, [&](ButtonCfg& stored) { stored = job; }), 0);
  ButtonCfg other{};
  ASSERT_EQ(m_cfg->ReadJobFile(path, 4, &other), 0);
  EXPECT_EQ(Text(other.szJobName), u"Mine-4");
}

// SettleJobRecord checks fields against their ranges and replaces a bad one with the default's
// value; each case breaks at most one field and expects one entry in the returned list, or none
// when the value was in range.
TEST(JobRecordRules, OutOfRangeValuesTakeTheDefaults) {
  ButtonCfg defaults{};
  std::u16string templ = u"<now>_<####>";
  std::copy(templ.begin(), templ.end(), defaults.szFileNameTemplate);
  defaults.nFileNameSN = 1;
  defaults.nScanResolution = 300;
  defaults.nThreshold = 128;
  defaults.nScanSize = 0;
  const struct {
    const char* name;
    void (*set)(ButtonCfg& job);
    // The model's paper size count: sizes run from 0 to one below it, and with 0 (model unknown)
    // the test expects 1000000 to be refused.
    int paperSizes;
    bool settled;
  } cases[] = {
      {"paper size beyond the model's", [](ButtonCfg& j) { j.nScanSize = 6; }, 6, true},
      {"last paper size of the model", [](ButtonCfg& j) { j.nScanSize = 5; }, 6, false},
      {"paper size 1000000, model unknown", [](ButtonCfg& j) { j.nScanSize = 1000000; }, 0, true},
      {"negative paper size", [](ButtonCfg& j) { j.nScanSize = -1; }, 6, true},
      {"template of 129 characters", [](ButtonCfg& j) { std::fill_n(j.szFileNameTemplate, 129, u'x'); }, 6, true},
      {"template of 128 characters", [](ButtonCfg& j) { std::fill_n(j.szFileNameTemplate, 128, u'x'); }, 6, false},
      {"sequence number 1000000", [](ButtonCfg& j) { j.nFileNameSN = 1000000; }, 6, true},
      {"resolution 0", [](ButtonCfg& j) { j.nScanResolution = 0; }, 6, true},
      {"brightness 101", [](ButtonCfg& j) { j.nBrightness = 101; }, 6, true},
      {"contrast -101", [](ButtonCfg& j) { j.nContrast = -101; }, 6, true},
      {"threshold 256", [](ButtonCfg& j) { j.nThreshold = 256; }, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonCfg job = defaults;
    // Resolution 600 is valid and must survive every case except the one that sets it to 0.
    job.nScanResolution = 600;  // in range: kept
    c.set(job);
    // A copy taken before settling lets memcmp show whether settling touched the record.
    const ButtonCfg before = job;
    const std::vector<std::string> settled = SettleJobRecord(job, defaults, JobLimits{c.paperSizes});
    EXPECT_EQ(settled.size(), c.settled ? 1u : 0u);
    if (c.settled) {
      EXPECT_NE(std::memcmp(&job, &before, sizeof job), 0);
    } else {
      EXPECT_EQ(std::memcmp(&job, &before, sizeof job), 0);
    }
    EXPECT_TRUE(job.nScanResolution == 600 || std::string(c.name) == "resolution 0");
  }
}

}  // namespace
