/*
 * Turns a model file and the options a SANE device reports into a SaneModel: the ScannerModel the
 * layer shows, plus the option values that each setting is sent as. Build copies the file's model,
 * clears its sources and papers, and refills them through Sources, Area and Resolutions; any of
 * these three can refuse the device and set error. Modes, Sensors and PowerSaving then fill in the
 * controls. Where the file names sources, papers, resolutions or buttons, the device's offer is
 * narrowed to them; where it names none, the device's offer is used whole, with source kinds,
 * modes and buttons guessed from keywords in the names.
 */
#include "device/SaneModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fnmatch.h>
#include <sane/sane.h>
#include <strings.h>

namespace fenrowe {

namespace {
// Scan-area options come in millimetres, while PaperSize here holds inches, as kStandardPapers
// shows.
constexpr double kMmPerInch = 25.4;
// Offered beside the whole area, where the model file names no paper, when they fit in it.
const PaperSize kStandardPapers[] = {
    {"A4", 0, 0, 8.27, 11.69}, {"A5", 0, 0, 5.83, 8.27}, {"Letter", 0, 0, 8.5, 11}, {"Legal", 0, 0, 8.5, 14}};
// Offered from a resolution range.
const int kStandardResolutions[] = {75, 100, 150, 200, 240, 300, 400, 600, 1200, 2400, 4800};
// Looked up in this order; the first one present as a sensor becomes the paper sensor.
const char* const kPaperSensors[] = {"page-loaded", "adf-loaded", "doc-in-adf"};

// Lowercases the text only, so part must already be lowercase: "Color" contains "color".
bool Contains(const std::string& text, const char* part) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(part) != std::string::npos;
}

// Exact, case-sensitive name match; the pointer refers into options and is null when the option is
// absent.
const SaneOption* Find(const std::vector<SaneOption>& options, const std::string& name) {
  const auto found = std::find_if(options.begin(), options.end(), [&](const SaneOption& o) { return o.name == name; });
  return found == options.end() ? nullptr : &*found;
}

SourceKind KindOfSource(const std::string& value) {
  // Tested first, so "ADF Duplex" counts as a duplex feeder rather than a front feeder.
  if (Contains(value, "duplex")) return SourceKind::FeederDuplex;
  if (Contains(value, "adf") || Contains(value, "feeder") || Contains(value, "document")) return SourceKind::FeederFront;
  return SourceKind::Flatbed;
}

bool Sources(const ScannerModel& file, const SaneOption* source, SaneDeviceName device, SaneModel& out,
             std::string& error) {
  std::vector<std::string> offered;
  // Only a string list counts as a choice of source; a range or a bare option is treated as no
  // choice.
  if (source && source->constraint == SaneOption::Constraint::Strings) offered = source->values;
  if (offered.empty()) {
    // No choice of source: the device's one, a feeder when it says it is sheet-fed.
    const bool sheetFed = Contains(device.type, "sheet");
    out.model.sources.push_back({sheetFed ? "Feeder" : "Flatbed", sheetFed ? SourceKind::FeederFront : SourceKind::Flatbed});
    // An empty value tells BeginBatch to send no `source` setting.
    out.controls.sourceValues.push_back(std::string());
    return true;
  }
  // With no sources in the file, every offered value becomes a source in the device's order, with
  // its kind guessed from the name.
  if (file.sources.empty()) {
    for (const std::string& value : offered) {
      out.model.sources.push_back({value, KindOfSource(value)});
      out.controls.sourceValues.push_back(value);
    }
    return true;
  }
  // The file's sources in the file's order, kept only when the device offers the same name
  // ignoring case; the device's own spelling is what gets sent.
  for (const ScanSource& wanted : file.sources) {
    const auto match = std::find_if(offered.begin(), offered.end(),
                                    [&](const std::string& value) { return strcasecmp(value.c_str(), wanted.name.c_str()) == 0; });
    if (match == offered.end()) continue;
    out.model.sources.push_back(wanted);
    out.controls.sourceValues.push_back(*match);
  }
  if (out.model.sources.empty()) error = "none of the model file's sources is a source of the device";
  return !out.model.sources.empty();
}

// Each corner option must be a range in millimetres. The top-left corner takes its range minimum
// and the bottom-right its maximum, giving the largest area: a br-x range of 0 to 215.9 mm becomes
// 8.5 inches.
bool Area(const ScannerModel& file, const std::vector<SaneOption>& options, SaneModel& out, std::string& error) {
  double edge[4] = {};
  const char* const names[] = {"tl-x", "tl-y", "br-x", "br-y"};
  for (int i = 0; i < 4; ++i) {
    const SaneOption* option = Find(options, names[i]);
    if (!option || option->constraint != SaneOption::Constraint::Range || option->unit != SANE_UNIT_MM) {
      error = std::string("the device has no scan area in millimetres (") + names[i] + ")";
      return false;
    }
    const std::vector<double> range = option->Numbers();
    edge[i] = (i < 2 ? range[0] : range[1]) / kMmPerInch;
  }
  out.controls.hasGeometry = true;
  const PaperSize area{file.areaName.empty() ? "Whole area" : file.areaName, edge[0], edge[1], edge[2], edge[3]};
  out.model.papers.push_back(area);
  // Compares width and height only, not position within the area.
  const auto fits = [&](const PaperSize& paper) {
    constexpr double kSlack = 0.01;  // inches: the standard sizes are rounded
    return paper.x2 - paper.x1 <= area.x2 - area.x1 + kSlack && paper.y2 - paper.y1 <= area.y2 - area.y1 + kSlack;
  };
  // The file's papers are taken as given without a fit check; standard sizes are added only when
  // they fit. For an area of 8.5 × 11.69 inches, A4, A5 and Letter fit, but Legal (14 inches long)
  // does not.
  if (!file.papers.empty()) {
    for (const PaperSize& paper : file.papers) out.model.papers.push_back(paper);
  } else {
    std::copy_if(std::begin(kStandardPapers), std::end(kStandardPapers), std::back_inserter(out.model.papers), fits);
  }
  return true;
}

bool Resolutions(const ScannerModel& file, const SaneOption* option, SaneModel& out, std::string& error) {
  std::vector<int> offered;
  if (option && option->IsNumber()) {
    const std::vector<double> numbers = option->Numbers();
    if (option->constraint == SaneOption::Constraint::Words) {
      for (double dpi : numbers) offered.push_back(static_cast<int>(std::lround(dpi)));
    } else if (option->constraint == SaneOption::Constraint::Range) {
      // The step is measured from the range minimum. For a range of 50 to 1200 in steps of 50, 75
      // is off by 25 and 240 by -10, so the result is 100 150 200 300 400 600 1200.
      const double quantum = numbers[2];
      for (int dpi : kStandardResolutions) {
        // A quantum of zero or less means any value in the range.
        const bool onStep = quantum <= 0 || std::fabs(std::remainder(dpi - numbers[0], quantum)) < 1e-6;
        if (dpi >= numbers[0] && dpi <= numbers[1] && onStep) offered.push_back(dpi);
      }
    }
    // Set only when a numeric `resolution` option exists; without one, offered stays empty here.
    out.controls.hasResolution = true;
    out.controls.resolutionFixed = option->type == SANE_TYPE_FIXED;
  }
  // A word list may be unordered or repeat values, and binary_search below needs it sorted and
  // unique.
  offered.erase(std::remove_if(offered.begin(), offered.end(), [](int dpi) { return dpi <= 0; }), offered.end());
  std::sort(offered.begin(), offered.end());
  offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
  if (!file.resolutions.empty()) {
    std::vector<int> narrowed;
    for (int dpi : file.resolutions) {
      // Against an empty offer, such as a device with no `resolution` option, the file's list is
      // taken as it stands.
      if (offered.empty() || std::binary_search(offered.begin(), offered.end(), dpi)) narrowed.push_back(dpi);
    }
    offered = narrowed;
  }
  if (offered.empty()) {
    error = "the device offers none of the resolutions";
    return false;
  }
  out.model.resolutions = offered;
  // The highest offered value replaces whatever MaxResolution the file gave.
  out.model.maxResolution = offered.back();
  return true;
}

void Modes(const SaneOption* mode, SaneControls& controls) {
  if (!mode || mode->constraint != SaneOption::Constraint::Strings) return;
  for (const std::string& value : mode->values) {
    // Keeps the first matching value of each kind, so from "Lineart, Gray, Color" it takes "Color"
    // and "Gray".
    if (controls.modeColor.empty() && (Contains(value, "color") || Contains(value, "colour"))) controls.modeColor = value;
    if (controls.modeGray.empty() && (Contains(value, "gray") || Contains(value, "grey"))) controls.modeGray = value;
  }
}

void Sensors(const ScannerModel& file, const std::vector<SaneOption>& options, SaneControls& controls) {
  if (!file.buttonSensors.empty()) {
    // A name's position gives its button (index + 1). A name the device lacks, or one that is not
    // a sensor, is skipped, but the buttons after it keep their numbers.
    for (std::size_t i = 0; i < file.buttonSensors.size(); ++i) {
      const SaneOption* option = Find(options, file.buttonSensors[i]);
      if (option && option->IsSensor()) controls.sensors.push_back({option->name, static_cast<int>(i) + 1});
    }
  } else {
    for (const SaneOption& option : options) {
      if (!option.IsSensor()) continue;
      if (option.type == SANE_TYPE_STRING && option.name == "button-pressed") {
        // A string sensor whose value names the button; the number 0 makes Poll look that name up.
        controls.sensors.push_back({option.name, 0, true});
      } else if (option.type == SANE_TYPE_INT && option.name == "function") {
        // An integer whose value is itself the button number.
        controls.sensors.push_back({option.name, 0});
      } else if (const int button = sane_model::ButtonOfName(option.name); button > 0) {
        controls.sensors.push_back({option.name, button});
      }
    }
  }
  for (const char* name : kPaperSensors) {
    const SaneOption* option = Find(options, name);
    // Only the first present sensor in kPaperSensors order is kept.
    if (option && option->IsSensor() && controls.paperSensor.empty()) controls.paperSensor = name;
  }
}

void PowerSaving(const ScannerModel& file, const std::vector<SaneOption>& options, SaneModel& out) {
  const SaneOption* option = file.powerOption.empty() ? nullptr : Find(options, file.powerOption);
  // Needs the file to name an integer option the software can set; otherwise powerSaving stays
  // false as Build left it.
  if (!option || option->type != SANE_TYPE_INT || (option->cap & SANE_CAP_SOFT_SELECT) == 0) return;
  out.controls.powerOption = option->name;
  out.model.powerSaving = true;
  if (option->constraint == SaneOption::Constraint::Range) {
    const std::vector<double> range = option->Numbers();
    // Clamps the range so the minimum is at least 1 and the maximum at least the minimum: a range
    // of 0 to 60 gives 1 to 60. Without a range, the file's minimum and maximum, copied by Build,
    // stay.
    out.model.powerMinimum = std::max(1, static_cast<int>(range[0]));
    out.model.powerMaximum = std::max(out.model.powerMinimum, static_cast<int>(range[1]));
  }
  // A file time of 90 with a 1 to 60 range becomes 60.
  out.model.powerTime = std::clamp(file.powerTime, out.model.powerMinimum, out.model.powerMaximum);
}
}  // namespace

bool SaneOption::IsSensor() const {
  // A value the device sets itself and software only reads, such as a button.
  return (cap & SANE_CAP_HARD_SELECT) != 0 && (cap & SANE_CAP_SOFT_DETECT) != 0 && (cap & SANE_CAP_SOFT_SELECT) == 0;
}

bool SaneOption::IsNumber() const { return type == SANE_TYPE_INT || type == SANE_TYPE_FIXED; }

std::vector<double> SaneOption::Numbers() const {
  std::vector<double> numbers;
  // strtod gives 0 for text that is not a number.
  for (const std::string& value : values) numbers.push_back(std::strtod(value.c_str(), nullptr));
  return numbers;
}

namespace sane_model {

bool Matches(const std::string& pattern, const SaneDeviceName& device) {
  const std::string named = device.vendor + " " + device.model;
  // Tries the device name first, then "vendor model", both ignoring case.
  return fnmatch(pattern.c_str(), device.name.c_str(), FNM_CASEFOLD) == 0 ||
         fnmatch(pattern.c_str(), named.c_str(), FNM_CASEFOLD) == 0;
}

// Fields are name, type, unit, capability bits and constraint, followed by the values; atoi gives
// 0 for a non-number.
std::optional<SaneOption> ParseOption(const std::vector<std::string>& fields) {
  if (fields.size() < 5) return std::nullopt;
  SaneOption option;
  option.name = fields[0];
  option.type = std::atoi(fields[1].c_str());
  option.unit = std::atoi(fields[2].c_str());
  option.cap = std::atoi(fields[3].c_str());
  const std::string& constraint = fields[4];
  option.values.assign(fields.begin() + 5, fields.end());
  if (constraint == "range") {
    // A range needs exactly minimum, maximum and quantum, because its users index those three.
    if (option.values.size() != 3) return std::nullopt;
    option.constraint = SaneOption::Constraint::Range;
  } else if (constraint == "words") {
    option.constraint = SaneOption::Constraint::Words;
  } else if (constraint == "strings") {
    option.constraint = SaneOption::Constraint::Strings;
  } else if (constraint != "none") {
    return std::nullopt;
  }
  return option;
}

int ButtonOfName(const std::string& name) {
  // Several names stand for the same button; unknown names give 0.
  static const std::pair<const char*, int> kNames[] = {
      {"scan", 1}, {"start", 1}, {"file", 1}, {"button-1", 1}, {"pdf", 2},   {"button-2", 2},
      {"email", 3}, {"button-3", 3}, {"copy", 4}, {"extra", 4}, {"button-4", 4}};
  for (const auto& [known, button] : kNames) {
    if (strcasecmp(name.c_str(), known) == 0) return button;
  }
  return 0;
}

std::optional<SaneModel> Build(const ScannerModel& file, const SaneDeviceName& device,
                               const std::vector<SaneOption>& options, std::string& error) {
  SaneModel out;
  out.model = file;
  out.model.sources.clear();
  out.model.papers.clear();
  // A file without a Name shows the device as "vendor model".
  if (out.model.name.empty()) out.model.name = device.vendor + " " + device.model;
  // Short-circuits, so Area runs only after Sources succeeds; either one leaves error set.
  if (!Sources(file, Find(options, "source"), device, out, error) || !Area(file, options, out, error)) return std::nullopt;
  const SaneOption* resolution = Find(options, "resolution");
  if (!Resolutions(file, resolution, out, error)) return std::nullopt;
  Modes(Find(options, "mode"), out.controls);
  Sensors(file, options, out.controls);
  // Remembered before PowerSaving changes it; when the file gave no time, the time is then the
  // option's minimum.
  const bool fileGivesTime = file.powerSaving;
  out.model.powerSaving = false;
  PowerSaving(file, options, out);
  if (!fileGivesTime) out.model.powerTime = out.model.powerMinimum;
  const bool duplex = std::any_of(out.model.sources.begin(), out.model.sources.end(),
                                  [](const ScanSource& s) { return s.kind == SourceKind::FeederDuplex; });
  // Type 1 when any kept source is a duplex feeder, otherwise 0.
  out.model.type = duplex ? 1 : 0;
  return out;
}

}  // namespace sane_model

}  // namespace fenrowe
