/*
 * Checks how the library reads its model folders and its settings file, through the temporary copy
 * of HLD that FenroweTest makes for each test. Each shipped model must report the values in
 * kModels. Init takes a list of names and uses the first that names a usable model folder; missing
 * models, broken model files and names with path parts are passed over. Other tests cover where
 * PathMLD puts the models, calls made before Init, the power-saving range, settings lookup with
 * defaults, and a log written from many threads that rolls over.
 */
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FenroweLibrary.h"

namespace fs = std::filesystem;

namespace {
// Corners in inches, in the order GetPaperSize reports them.
struct PaperCase {
  std::string name;
  double x1, y1, x2, y2;
};

// type is what GetScannerType must report: 1 for the DS-360 and 0 for the FB-1200 in the table.
// powerSaving is the flag from GetSavePowerModeAvailable.
struct ModelCase {
  const char* folder;
  std::string scannerName;
  int type;
  std::vector<std::string> sources;
  std::vector<PaperCase> papers;
  int resolutionCount;
  int maxResolution;
  int powerSaving;
};

// Sources and papers are compared by index, so their order must match the order in the model
// files.
const ModelCase kModels[] = {
    {"DS-360",
     "Fenrowe DS-360",
     1,
     {"Feeder (front side)", "Feeder (both sides)"},
     {{"Auto", 0, 0, 8.5, 14},
      {"A4", 0, 0, 8.27, 11.69},
      {"A5", 0, 0, 5.83, 8.27},
      {"Letter", 0, 0, 8.5, 11},
      {"Legal", 0, 0, 8.5, 14},
      {"Business card", 0, 0, 3.5, 2}},
     3,
     600,
     1},
    {"FB-1200",
     "Fenrowe FB-1200",
     0,
     {"Flatbed"},
     {{"Auto", 0, 0, 8.5, 11.69},
      {"A4", 0, 0, 8.27, 11.69},
      {"A5", 0, 0, 5.83, 8.27},
      {"Letter", 0, 0, 8.5, 11},
      {"Photo 4x6", 0, 0, 6, 4}},
     5,
     2400,
     0},
};

// A file that can't be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST_F(FenroweTest, EveryModelAnswersFromItsModelFile) {
  Load();
  for (const ModelCase& model : kModels) {
    SCOPED_TRACE(model.folder);
    // NoSuchModel comes first, so Init has to move on to the second name.
    ASSERT_EQ(InitWith({"NoSuchModel", model.folder}), 0);
    char16_t name[HLD_SCANNER_NAME_CHARS] = {};
    ASSERT_EQ(api.GetCurScannerName(name), 0);
    EXPECT_EQ(Narrow(name), model.scannerName);
    int type = -1, count = -1, dpi = -1, available = -1;
    ASSERT_EQ(api.GetScannerType(&type), 0);
    EXPECT_EQ(type, model.type);
    ASSERT_EQ(api.GetScanSourceCount(&count), 0);
    // An assert, so the loop below never indexes past sources.
    ASSERT_EQ(count, static_cast<int>(model.sources.size()));
    for (int i = 0; i < count; ++i) {
      char16_t source[HLD_PATH_CHARS] = {};
      ASSERT_EQ(api.GetScanSource(i, source), 0);
      EXPECT_EQ(Narrow(source), model.sources[i]);
    }
    ASSERT_EQ(api.GetPaperSizeCount(&count), 0);
    ASSERT_EQ(count, static_cast<int>(model.papers.size()));
    for (int i = 0; i < count; ++i) {
      char16_t paper[HLD_PAPER_NAME_CHARS] = {};
      double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
      ASSERT_EQ(api.GetPaperName(i, paper), 0);
      ASSERT_EQ(api.GetPaperSize(i, &x1, &y1, &x2, &y2), 0);
      const PaperCase& expected = model.papers[i];
      EXPECT_EQ(Narrow(paper), expected.name);
      EXPECT_DOUBLE_EQ(x1, expected.x1);
      EXPECT_DOUBLE_EQ(y1, expected.y1);
      EXPECT_DOUBLE_EQ(x2, expected.x2);
      EXPECT_DOUBLE_EQ(y2, expected.y2);
    }
    double untouched = -7;
    // One index past the end must fail and leave every output as it was.
    EXPECT_NE(api.GetPaperSize(count, &untouched, &untouched, &untouched, &untouched), 0);
    EXPECT_EQ(untouched, -7);
    ASSERT_EQ(api.GetResolutionCount(&count), 0);
    EXPECT_EQ(count, model.resolutionCount);
    ASSERT_EQ(api.GetMaxResolution(&dpi), 0);
    EXPECT_EQ(dpi, model.maxResolution);
    ASSERT_EQ(api.GetSavePowerModeAvailable(&available), 0);
    EXPECT_EQ(available, model.powerSaving);
    // A source index one past the last gives -3.
    EXPECT_EQ(api.SetScanSource(static_cast<int>(model.sources.size())), -3);
  }
}

TEST_F(FenroweTest, InitFailsWithoutAModelFolderAndRefusesPathsAsNames) {
  Load();
  fs::create_directories(m_folder + "/elsewhere");
  // This copy lies outside MLD and can only be reached by a relative path. The next Init checks
  // that such a path, ".", and ".." are all refused as names.
  fs::copy(m_hld + "/MLD/DS-360", m_folder + "/elsewhere/DS-360", fs::copy_options::recursive);
  EXPECT_NE(InitWith({"NoSuchModel"}), 0);
  EXPECT_NE(InitWith({"../../elsewhere/DS-360", ".", ".."}), 0);
  EXPECT_NE(InitWith({}), 0);
  int count = -1;
  // After a failed Init, scanner calls still fail and leave count alone.
  EXPECT_NE(api.GetScanSourceCount(&count), 0);
  EXPECT_EQ(count, -1);
  // The first usable name wins: FB-1200 has one source, where DS-360 has two.
  EXPECT_EQ(InitWith({"FB-1200", "DS-360"}), 0);
  EXPECT_EQ(api.GetScanSourceCount(&count), 0);
  EXPECT_EQ(count, 1);
}

// The program lists its models in the folder PathMLD names; the layer opens them there too. A
// value that would leave the program folder is ignored by both, leaving HLD/MLD. Each case is
// a program folder of its own with its own copy of the library.
TEST_F(FenroweTest, ModelsLieWherePathMLDSays) {
  // Each value maps to the folder, under the program folder, where the models must be found. The
  // trailing slash is accepted. "../Models" would leave the program folder, so the default HLD/MLD
  // is used.
  const struct {
    const char* value;
    const char* folder;
  } cases[] = {{"Models/Scanners/", "Models/Scanners"}, {"Models", "Models"}, {"../Models", "HLD/MLD"}};
  // Kept because m_hld is pointed at a new program folder in each case.
  const std::string shipped = m_hld;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string program = m_folder + "/program" + std::to_string(++n);
    // WriteSettings and Load both use m_hld, so this case writes its settings and loads its
    // library there.
    m_hld = program + "/HLD";
    fs::create_directories(m_hld);
    fs::copy_file(shipped + "/Fenrowe.so", m_hld + "/Fenrowe.so");
    fs::create_directories(program + "/" + c.folder);
    fs::copy(shipped + "/MLD", program + "/" + c.folder, fs::copy_options::recursive);
    WriteSettings({{"Builder.PathMLD", c.value}});
    Load();
    EXPECT_EQ(InitWith({"DS-360"}), 0);
    api.UnInit();
    // m_handle is cleared so the next Load starts fresh and TearDown doesn't unload this library a
    // second time.
    dlclose(m_handle);
    m_handle = nullptr;
  }
}

TEST_F(FenroweTest, ScannerCallsFailBeforeInitAndLeaveOutputsAlone) {
  Load();
  int value = -1;
  double rect = -1;
  // The leading x shows whether a failed call wrote into the buffer.
  char16_t text[HLD_PATH_CHARS] = {u'x', 0};
  EXPECT_NE(api.GetButtonStatus(&value), 0);
  EXPECT_NE(api.GetSavePowerModeAvailable(&value), 0);
  EXPECT_NE(api.GetScannerType(&value), 0);
  EXPECT_NE(api.GetMaxResolution(&value), 0);
  EXPECT_NE(api.GetPaperSize(0, &rect, &rect, &rect, &rect), 0);
  EXPECT_NE(api.GetCurScannerName(text), 0);
  EXPECT_NE(api.HavePaper(), 0);
  EXPECT_NE(api.Scan(), 0);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(rect, -1);
  EXPECT_EQ(text[0], u'x');
}

TEST_F(FenroweTest, PowerSavingFollowsTheModelRange) {
  Load();
  ASSERT_EQ(InitWith({"DS-360"}), 0);
  int time = -1, minimum = -1, maximum = -1;
  // The DS-360 starts at 15 and accepts 1 to 240.
  ASSERT_EQ(api.GetSavePowerModeTimeRange(&time, &minimum, &maximum), 0);
  EXPECT_EQ(time, 15);
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 240);
  EXPECT_EQ(api.SetSavePowerMode(1), 0);
  EXPECT_EQ(api.SetSavePowerModeTime(30), 0);
  // 241 is one above the maximum and is refused, so the time stays at 30.
  EXPECT_NE(api.SetSavePowerModeTime(241), 0);
  ASSERT_EQ(api.GetSavePowerModeTimeRange(&time, &minimum, &maximum), 0);
  EXPECT_EQ(time, 30);
  // Init again without UnInit switches to the FB-1200, which has no power saving. Reading the
  // range fails and leaves time alone, and only turning the mode off is accepted.
  ASSERT_EQ(InitWith({"FB-1200"}), 0);
  time = -1;
  EXPECT_NE(api.GetSavePowerModeTimeRange(&time, &minimum, &maximum), 0);
  EXPECT_EQ(time, -1);
  EXPECT_NE(api.SetSavePowerMode(1), 0);
  EXPECT_EQ(api.SetSavePowerMode(0), 0);
}

TEST_F(FenroweTest, ShippedSettingsLeaveBuilderValuesToTheProgram) {
  fs::copy_file(Dist("HLD/Fenrowe.ini"), m_hld + "/Fenrowe.ini", fs::copy_options::overwrite_existing);
  Load();
  for (const char* key :
       {"PathHKUIImg", "PathBrastel", "HKCfgDll", "PathOCREngine", "OCREngineDll", "PathMLD", "PathHKCfg", "Unknown"}) {
    const char* value = api.GetBuilderCfgValue(key);
    // A key with no value may give either null or an empty string; both pass.
    EXPECT_TRUE(value == nullptr || *value == '\0') << key;
  }
  // These defaults apply when the shipped settings don't set them.
  EXPECT_EQ(api.GetImageParamCfgValue("nBigImageMinPixels"), 100000000);
  EXPECT_EQ(api.GetImageParamCfgValue("nBigImageMemoryPercent"), 150);
}

TEST_F(FenroweTest, BuilderValuesComeFromTheSettings) {
  WriteSettings({{"Builder.PathBrastel", "Config Lib"}, {"ImageParam.nBigImageMinPixels", "1234"}});
  Load();
  // Keys are matched regardless of case, and the space inside the value is kept.
  const char* value = api.GetBuilderCfgValue("pathbrastel");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "Config Lib");
  // Two lookups of the same key give the same pointer.
  EXPECT_EQ(api.GetBuilderCfgValue("PathBrastel"), api.GetBuilderCfgValue("PathBrastel"));
  EXPECT_EQ(api.GetImageParamCfgValue("nBigImageMinPixels"), 1234);
}

TEST_F(FenroweTest, LogLinesFromManyThreadsAllArriveAndTheFileRollsOver) {
  // 4096 bytes is small enough that the 200 thread lines must roll the file over. Level 2 hides
  // level-1 lines.
  WriteSettings({{"Log.MaxBytes", "4096"}, {"Log.Level", "2"}});
  Load();
  LogCallback log = api.GetLogCB();
  ASSERT_NE(log, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([log, t] {
      for (int i = 0; i < 50; ++i) log(3, "thread %d line %d", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  log(1, "a trace line below the level");
  // The lines written at level 3 carry the INFO tag.
  log(3, "final line");
  const std::string current = ReadAll(m_folder + "/log/Fenrowe.log");
  const std::string previous = ReadAll(m_folder + "/log/Fenrowe.log.1");
  EXPECT_FALSE(previous.empty());
  EXPECT_EQ(current.find("trace line"), std::string::npos);
  // The final line may be in either file, depending on where the rollover fell.
  EXPECT_NE((previous + current).find("[INFO] final line"), std::string::npos);
  // The current file may pass the limit by up to 100 bytes, about one line.
  EXPECT_LE(current.size(), 4096u + 100u);
}

TEST_F(FenroweTest, ABrokenModelFileIsPassedOverForTheNextName) {
  Load();
  // The cases are: empty; no paper; an unknown source side; a paper whose x1 is greater than x2; a
  // paper without corners; resolutions in descending order; only a name and an unknown key; and a
  // file with no key = value line at all.
  const char* const broken[] = {
      "",
      "Name = X\nSource = Feeder | front\nScanArea = Auto | 0 0 8.5 14\nResolutions = 300\n",  // no paper
      "Name = X\nSource = Feeder | sideways\nScanArea = Auto | 0 0 8.5 14\nPaper = A4 | 0 0 8.27 11.69\n"
      "Resolutions = 300\n",
      "Name = X\nSource = Feeder | front\nScanArea = Auto | 0 0 8.5 14\nPaper = A4 | 5 0 1 11.69\n"
      "Resolutions = 300\n",
      "Name = X\nSource = Feeder | front\nScanArea = Auto | 0 0 8.5 14\nPaper = A4\nResolutions = 300\n",
      "Name = X\nSource = Feeder | front\nScanArea = Auto | 0 0 8.5 14\nPaper = A4 | 0 0 8.27 11.69\n"
      "Resolutions = 600 300\n",
      "Name = X\nColour = blue\n",
      "\x01\x02\xff\xfe garbage without equals",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    fs::create_directories(m_hld + "/MLD/Broken");
    { std::ofstream(m_hld + "/MLD/Broken/model.ini", std::ios::binary | std::ios::trunc) << text; }
    EXPECT_NE(InitWith({"Broken"}), 0);
    // A broken model alone fails Init. Followed by FB-1200, it is passed over and FB-1200 is
    // opened.
    ASSERT_EQ(InitWith({"Broken", "FB-1200"}), 0);
    char16_t name[HLD_SCANNER_NAME_CHARS] = {};
    ASSERT_EQ(api.GetCurScannerName(name), 0);
    EXPECT_EQ(Narrow(name), "Fenrowe FB-1200");
  }
}

TEST_F(FenroweTest, AnUnreadableSettingsFileGivesTheDefaults) {
  { std::ofstream(m_hld + "/Fenrowe.ini", std::ios::binary | std::ios::trunc) << "\xff\xfe[Builder\nPathBrastel"; }
  Load();
  // Every lookup falls back to its default: no builder value, 150 percent, and four file name
  // templates.
  EXPECT_EQ(api.GetBuilderCfgValue("PathBrastel"), nullptr);
  EXPECT_EQ(api.GetImageParamCfgValue("nBigImageMemoryPercent"), 150);
  int count = 0;
  ASSERT_EQ(api.GetFileNameTemplateCount(&count), 0);
  EXPECT_EQ(count, 4);
}
