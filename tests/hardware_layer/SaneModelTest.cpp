// A SANE device as a model: the option lines fenrowe-sane sends, made into what the program is
// offered, with and without a model file's keys.
#include <gtest/gtest.h>

#include <sane/sane.h>

#include "device/SaneModel.h"

using namespace fenrowe;

namespace {

// A sensor as these tests build one: the user sets it on the device itself, and software can read
// it but not set it. The model turns such options into button or paper sensors.
constexpr int kSensor = SANE_CAP_HARD_SELECT | SANE_CAP_SOFT_DETECT;
// An option that software can both set and read; the sensor test shows that such an option is
// never taken as a sensor, even when its name is scan.
constexpr int kSettable = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;

SaneOption Option(const std::string& name, int type, int unit, int cap, SaneOption::Constraint constraint,
                  std::vector<std::string> values) {
  return {name, type, unit, cap, constraint, std::move(values)};
}

// Sensors carry no constraint and default to a boolean; string and integer sensors stand for
// options whose value, not name, tells which button was pressed.
SaneOption Sensor(const std::string& name, int type = SANE_TYPE_BOOL) {
  return Option(name, type, SANE_UNIT_NONE, kSensor, SaneOption::Constraint::None, {});
}

// One edge of the scan area in millimetres, as a range from 0 to maximum whose third value is the
// step, here 0 for none; 215.9 by 279.4 mm is the 8.5 by 11 inch area the first test expects.
SaneOption Edge(const std::string& name, const std::string& maximum) {
  return Option(name, SANE_TYPE_FIXED, SANE_UNIT_MM, kSettable, SaneOption::Constraint::Range, {"0", maximum, "0"});
}

// A sheet-fed scanner of Letter width, like the tests' own backend.
std::vector<SaneOption> SheetFed() {
  // The order matters to the tests below: resolution sits at index 1, the four edges at 3 to 6,
  // and scan, email and copy at 7 to 9. The resolution words are out of order, so the sorted 150,
  // 300, 600 the first test expects comes from the model.
  return {Option("mode", SANE_TYPE_STRING, SANE_UNIT_NONE, kSettable, SaneOption::Constraint::Strings, {"Lineart", "Gray", "Color"}),
          Option("resolution", SANE_TYPE_INT, SANE_UNIT_DPI, kSettable, SaneOption::Constraint::Words, {"600", "150", "300"}),
          Option("source", SANE_TYPE_STRING, SANE_UNIT_NONE, kSettable, SaneOption::Constraint::Strings,
                 {"ADF Front", "ADF Duplex", "Flatbed"}),
          Edge("tl-x", "215.9"), Edge("tl-y", "279.4"), Edge("br-x", "215.9"), Edge("br-y", "279.4"),
          Sensor("scan"), Sensor("email"), Sensor("copy"), Sensor("page-loaded"),
          Option("sleeptimer", SANE_TYPE_INT, SANE_UNIT_NONE, kSettable, SaneOption::Constraint::Range, {"0", "60", "1"})};
}

// Device name, vendor, model and type; vendor and model together give the default model name and
// the second text a pattern can match.
const SaneDeviceName kDevice{"fujitsu:fi-7160:12345", "FUJITSU", "fi-7160", "sheetfed scanner"};

// A failure is reported with the builder's error text, and a default SaneModel is returned so that
// the calling test goes on.
SaneModel Build(const ScannerModel& file, const std::vector<SaneOption>& options) {
  std::string error;
  auto model = sane_model::Build(file, kDevice, options, error);
  EXPECT_TRUE(model) << error;
  return model.value_or(SaneModel{});
}

// Sources and papers are reduced to their names so whole lists can be compared in order.
std::vector<std::string> Names(const std::vector<ScanSource>& sources) {
  std::vector<std::string> names;
  for (const ScanSource& s : sources) names.push_back(s.name);
  return names;
}

std::vector<std::string> Names(const std::vector<PaperSize>& papers) {
  std::vector<std::string> names;
  for (const PaperSize& p : papers) names.push_back(p.name);
  return names;
}

}  // namespace

TEST(SaneModelTest, TheDeviceOptionsTellWhatAModelWithoutKeysOffers) {
  // An empty ScannerModel has no keys, so everything comes from the device options alone.
  const SaneModel built = Build(ScannerModel{}, SheetFed());
  const ScannerModel& model = built.model;
  // With no name in the file, the name is the vendor, a space, then the model.
  EXPECT_EQ(model.name, "FUJITSU fi-7160");
  EXPECT_EQ(Names(model.sources), (std::vector<std::string>{"ADF Front", "ADF Duplex", "Flatbed"}));
  // Each kind follows from the device's source string: a front feeder, a duplex feeder and a
  // flatbed.
  EXPECT_EQ(model.sources[0].kind, SourceKind::FeederFront);
  EXPECT_EQ(model.sources[1].kind, SourceKind::FeederDuplex);
  EXPECT_EQ(model.sources[2].kind, SourceKind::Flatbed);
  EXPECT_EQ(model.type, 1) << "a duplex source offers two-side merge";
  // The whole area first, then the standard sizes that fit in it.
  EXPECT_EQ(Names(model.papers), (std::vector<std::string>{"Whole area", "A5", "Letter"}));
  // 215.9 and 279.4 mm divided by 25.4 give 8.5 by 11 inches; A4, at 297 mm tall, does not fit, so
  // only A5 and Letter follow the whole area.
  EXPECT_NEAR(model.papers[0].x2, 8.5, 1e-9);
  EXPECT_NEAR(model.papers[0].y2, 11.0, 1e-9);
  // The unordered word list comes back sorted ascending, with its largest value as the maximum.
  EXPECT_EQ(model.resolutions, (std::vector<int>{150, 300, 600}));
  EXPECT_EQ(model.maxResolution, 600);
  EXPECT_FALSE(model.powerSaving) << "offered only where the model file names the option";
  EXPECT_EQ(built.controls.modeColor, "Color");
  EXPECT_EQ(built.controls.modeGray, "Gray");
  // page-loaded becomes the paper sensor rather than a button, so three of the four sensors
  // remain.
  EXPECT_EQ(built.controls.paperSensor, "page-loaded");
  ASSERT_EQ(built.controls.sensors.size(), 3u);
  EXPECT_EQ(built.controls.sensors[0].option, "scan");
  // Button numbers come from the option names, as ButtonOfName shows: scan is 1, email 3 and copy
  // 4.
  EXPECT_EQ(built.controls.sensors[0].button, 1);
  EXPECT_EQ(built.controls.sensors[1].button, 3);  // email
  EXPECT_EQ(built.controls.sensors[2].button, 4);  // copy
}

TEST(SaneModelTest, TheModelFileNarrowsAndOrdersWhatTheDeviceOffers) {
  ScannerModel file;
  file.name = "Front desk scanner";
  // Source names match without regard to case, so adf duplex finds the device's ADF Duplex; Card
  // slot, which the device lacks, is dropped.
  file.sources = {{"adf duplex", SourceKind::FeederDuplex}, {"ADF Front", SourceKind::FeederFront}, {"Card slot", SourceKind::FeederFront}};
  // A paper in inches, with corners at 0,0 and 6,3.
  file.papers = {{"Cheque", 0, 0, 6, 3}};
  file.areaName = "Auto";
  // These are intersected with the device's 150, 300 and 600, so 400 is dropped and 300 and 600
  // stay.
  file.resolutions = {300, 400, 600};
  // Listing sensors keeps only those named and numbers their buttons by position in this list, so
  // copy is 1 and scan is 2.
  file.buttonSensors = {"copy", "scan"};
  file.powerOption = "sleeptimer";
  const SaneModel built = Build(file, SheetFed());
  EXPECT_EQ(built.model.name, "Front desk scanner");
  EXPECT_EQ(Names(built.model.sources), (std::vector<std::string>{"adf duplex", "ADF Front"}));
  // The model keeps the file's spelling and order, while sourceValues holds the device's own
  // strings in that same order.
  EXPECT_EQ(built.controls.sourceValues, (std::vector<std::string>{"ADF Duplex", "ADF Front"}));
  // areaName renames the whole area, and once the file lists papers, no standard sizes are added.
  EXPECT_EQ(Names(built.model.papers), (std::vector<std::string>{"Auto", "Cheque"}));
  EXPECT_EQ(built.model.resolutions, (std::vector<int>{300, 600}));
  ASSERT_EQ(built.controls.sensors.size(), 2u);
  EXPECT_EQ(built.controls.sensors[0].option, "copy");
  EXPECT_EQ(built.controls.sensors[0].button, 1);
  EXPECT_EQ(built.controls.sensors[1].button, 2);
  EXPECT_TRUE(built.model.powerSaving);
  // The device range runs from 0 to 60, yet the minimum offered is 1.
  EXPECT_EQ(built.model.powerMinimum, 1);
  EXPECT_EQ(built.model.powerMaximum, 60);
}

TEST(SaneModelTest, AResolutionRangeOffersTheStandardStepsWithinIt) {
  struct Case {
    int type;
    std::vector<std::string> range;
    std::vector<int> offered;
  };
  // The first range has a step of 0 and offers every standard value from 75 to 1200. The second
  // keeps only standard values on its 100-dpi steps: 75, 150 and 240 drop out, and 500 is not
  // offered. The third starts at 50 but offers neither 50 nor the off-step 75.
  const Case cases[] = {
      {SANE_TYPE_FIXED, {"1", "1200", "0"}, {75, 100, 150, 200, 240, 300, 400, 600, 1200}},
      {SANE_TYPE_INT, {"100", "600", "100"}, {100, 200, 300, 400, 600}},
      {SANE_TYPE_INT, {"50", "250", "50"}, {100, 150, 200}},
  };
  for (const Case& c : cases) {
    std::vector<SaneOption> options = SheetFed();
    // Index 1 is the resolution option, replaced by a range of the case's type.
    options[1] = Option("resolution", c.type, SANE_UNIT_DPI, kSettable, SaneOption::Constraint::Range, c.range);
    const SaneModel built = Build(ScannerModel{}, options);
    EXPECT_EQ(built.model.resolutions, c.offered) << c.range[0] << ".." << c.range[1];
    EXPECT_EQ(built.controls.resolutionFixed, c.type == SANE_TYPE_FIXED);
  }
}

TEST(SaneModelTest, SensorsWhoseValueNamesTheButton) {
  std::vector<SaneOption> options = SheetFed();
  options.erase(options.begin() + 7, options.begin() + 10);  // scan, email, copy
  // One string sensor and one integer sensor, whose values rather than names tell the button.
  options.push_back(Sensor("button-pressed", SANE_TYPE_STRING));
  options.push_back(Sensor("function", SANE_TYPE_INT));
  options.push_back(Option("scan", SANE_TYPE_BOOL, SANE_UNIT_NONE, kSettable, SaneOption::Constraint::None, {}));
  const SaneModel built = Build(ScannerModel{}, options);
  ASSERT_EQ(built.controls.sensors.size(), 2u) << "a settable option is no sensor";
  EXPECT_TRUE(built.controls.sensors[0].isString);
  EXPECT_EQ(built.controls.sensors[1].option, "function");
  // function names no button, so it gets button 0, as power does below.
  EXPECT_EQ(built.controls.sensors[1].button, 0);
  EXPECT_EQ(sane_model::ButtonOfName("email"), 3);
  // A name of the form Button-n gives n.
  EXPECT_EQ(sane_model::ButtonOfName("Button-4"), 4);
  EXPECT_EQ(sane_model::ButtonOfName("power"), 0);
}

TEST(SaneModelTest, ADeviceThatCannotServeAsTheModelIsRefused) {
  struct Case {
    const char* what;
    std::vector<SaneOption> options;
    ScannerModel file;
  };
  std::vector<SaneOption> noArea = SheetFed();
  // Removing indices 3 to 6 takes away all four edges, which leaves no scan area.
  noArea.erase(noArea.begin() + 3, noArea.begin() + 7);
  ScannerModel otherSources;
  // The file's only source is missing from the device, so no source is left to offer.
  otherSources.sources = {{"Transparency", SourceKind::Flatbed}};
  ScannerModel otherResolutions;
  otherResolutions.resolutions = {1200};
  const Case cases[] = {{"no scan area", noArea, {}},
                        {"none of the file's sources", SheetFed(), otherSources},
                        {"none of the file's resolutions", SheetFed(), otherResolutions}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(sane_model::Build(c.file, kDevice, c.options, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(SaneModelTest, APatternMatchesTheDeviceNameOrItsVendorAndModel) {
  // A wildcard match without regard to case, against the whole device name or against vendor, a
  // space and model. fi-7160 alone matches neither whole text, so the match is not a substring
  // search.
  const std::pair<const char*, bool> cases[] = {
      {"*", true},          {"fujitsu:*", true},         {"FUJITSU:*", true}, {"canon_dr:*", false},
      {"*fi-7160*", true},  {"fujitsu fi-*", true},       {"fi-7160", false},  {"fujitsu:fi-7160:12345", true}};
  for (const auto& [pattern, matches] : cases) EXPECT_EQ(sane_model::Matches(pattern, kDevice), matches) << pattern;
}

TEST(SaneModelTest, OptionLinesOfTheHelper) {
  // Fields come in this order: name, SANE type, unit, capabilities, the constraint word, then its
  // values. Here 2 is SANE_TYPE_FIXED, 3 is SANE_UNIT_MM and 5 is soft select with soft detect.
  const auto range = sane_model::ParseOption({"tl-x", "2", "3", "5", "range", "0", "215.9", "0"});
  ASSERT_TRUE(range);
  EXPECT_EQ(range->constraint, SaneOption::Constraint::Range);
  // Numbers parses the values, so the maximum reads back as 215.9.
  EXPECT_DOUBLE_EQ(range->Numbers()[1], 215.9);
  // A range needs its minimum, maximum and step.
  EXPECT_FALSE(sane_model::ParseOption({"tl-x", "2", "3", "5", "range", "0"})) << "a range of two numbers";
  EXPECT_FALSE(sane_model::ParseOption({"mode", "3", "0", "5", "choices", "Color"}));
  // A line cut short after its type is refused.
  EXPECT_FALSE(sane_model::ParseOption({"mode", "3"}));
  const auto words = sane_model::ParseOption({"resolution", "1", "4", "5", "words", "75", "150"});
  ASSERT_TRUE(words);
  EXPECT_EQ(words->values.size(), 2u);
}
