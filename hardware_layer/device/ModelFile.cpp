/*
 * Reads a model file of "key = value" lines into a ScannerModel and reports the first problem it
 * meets, prefixed with the path and line number. ModelFile::Read loads the text and skips blank
 * lines and lines that start with '#'. It splits each other line at its first '=' and passes the
 * trimmed key and value to a ModelParser, which writes straight into the model and into the
 * caller's error string. After the last line, Finish checks the keys a model needs; a SANE model
 * skips that check, as its device's options supply the rest. Keys match without regard to case;
 * Source and Paper lines add to a list, while the other keys replace what an earlier line gave.
 */
#include "device/ModelFile.h"

#include "support/SmallFile.h"
#include "support/TextTrim.h"

#include <algorithm>
#include <sstream>
#include <strings.h>

namespace fenrowe {

namespace {
// "name | rest": the part before the bar and the part after it (empty without a bar).
std::pair<std::string, std::string> SplitBar(const std::string& value) {
  const auto bar = value.find('|');
  // Without a bar the whole trimmed value is the name and the second part is empty, so a later
  // kind or rectangle check fails on it.
  if (bar == std::string::npos) return {TrimBlanks(value), std::string()};
  return {TrimBlanks(value.substr(0, bar)), TrimBlanks(value.substr(bar + 1))};
}

// Reads whitespace-separated numbers until one fails to parse. It succeeds only if the whole text
// was used up (eof) and the count matches; a count of 0 asks for at least one number. For example
// "300 600x" gives 300 and 600, then stops at 'x' before eof, so the result is false.
template <typename T>
bool ReadNumbers(const std::string& text, std::vector<T>& numbers, std::size_t count) {
  std::istringstream in(text);
  T number{};
  numbers.clear();
  while (in >> number) numbers.push_back(number);
  return in.eof() && (count == 0 ? !numbers.empty() : numbers.size() == count);
}

// Holds references to the model being filled and to the caller's error string; every handler
// returns false only after Fail has set that string. The ScanArea rectangle waits in m_autoPaper
// until Finish.
class ModelParser {
 public:
  ModelParser(ScannerModel& model, std::string& error) : m_model(model), m_error(error) {}

  bool Line(const std::string& key, const std::string& value) {
    // The name is stored even when empty; the comma expression then gives true only for a
    // non-empty value.
    if (strcasecmp(key.c_str(), "Name") == 0) return (m_model.name = value), !value.empty() || Fail("empty Name");
    if (strcasecmp(key.c_str(), "Type") == 0) return Integer(value, m_model.type);
    if (strcasecmp(key.c_str(), "MaxResolution") == 0) return Integer(value, m_model.maxResolution);
    if (strcasecmp(key.c_str(), "Resolutions") == 0) return Resolutions(value);
    if (strcasecmp(key.c_str(), "Source") == 0) return Source(value);
    if (strcasecmp(key.c_str(), "Paper") == 0) return Paper(value);
    if (strcasecmp(key.c_str(), "ScanArea") == 0) return ScanArea(value);
    if (strcasecmp(key.c_str(), "PowerSaving") == 0) return PowerSaving(value);
    if (strcasecmp(key.c_str(), "Device") == 0) return Device(value);
    if (strcasecmp(key.c_str(), "Buttons") == 0) return Buttons(value);
    if (strcasecmp(key.c_str(), "PowerOption") == 0) return (m_model.powerOption = value), !value.empty() || Fail("empty PowerOption");
    return Fail("unknown key " + key);
  }

  bool Finish() {
    // A SANE device's options tell what the file leaves out.
    if (m_model.IsSane()) {
      // Only the ScanArea's name is kept, as areaName; its rectangle is not used for a SANE model.
      if (m_scanArea) m_model.areaName = m_autoPaper.name;
      return true;
    }
    if (m_model.name.empty()) return Fail("no Name");
    if (m_model.sources.empty()) return Fail("no Source");
    if (m_model.resolutions.empty()) return Fail("no Resolutions");
    if (m_model.papers.empty()) return Fail("no Paper");
    if (!m_scanArea) return Fail("no ScanArea");
    // Resolutions are ascending, so back() is the highest: MaxResolution=600 with Resolutions=150
    // 300 1200 ends as 1200.
    if (m_model.maxResolution < m_model.resolutions.back()) m_model.maxResolution = m_model.resolutions.back();
    // The scan area becomes the first paper, ahead of every Paper line in file order.
    m_model.papers.insert(m_model.papers.begin(), m_autoPaper);
    return true;
  }

  // Public so Read can report a line that has no '='.
  bool Fail(const std::string& why) {
    m_error = why;
    return false;
  }

 private:
  bool Integer(const std::string& value, int& target) {
    std::vector<int> numbers;
    if (!ReadNumbers(value, numbers, 1)) return Fail("not a number: " + value);
    target = numbers[0];
    return true;
  }

  bool Resolutions(const std::string& value) {
    // A later Resolutions line replaces the list, because ReadNumbers clears it first.
    if (!ReadNumbers(value, m_model.resolutions, 0)) return Fail("bad Resolutions");
    const bool positive =
        std::all_of(m_model.resolutions.begin(), m_model.resolutions.end(), [](int dpi) { return dpi > 0; });
    // is_sorted accepts equal neighbours, so "300 300" passes.
    if (!positive || !std::is_sorted(m_model.resolutions.begin(), m_model.resolutions.end()))
      return Fail("Resolutions must be positive and ascending");
    return true;
  }

  bool Source(const std::string& value) {
    const auto [name, kind] = SplitBar(value);
    ScanSource source{name};
    if (strcasecmp(kind.c_str(), "flatbed") == 0) {
      source.kind = SourceKind::Flatbed;
    } else if (strcasecmp(kind.c_str(), "front") == 0) {
      source.kind = SourceKind::FeederFront;
    } else if (strcasecmp(kind.c_str(), "duplex") == 0) {
      source.kind = SourceKind::FeederDuplex;
    } else {
      return Fail("source kind must be flatbed, front or duplex: " + value);
    }
    // Checked after the kind, so "| flatbed" fails here with its own message.
    if (name.empty()) return Fail("source without a name");
    m_model.sources.push_back(source);
    return true;
  }

  bool Rectangle(const std::string& text, PaperSize& paper) {
    std::vector<double> numbers;
    if (!ReadNumbers(text, numbers, 4)) return false;
    paper.x1 = numbers[0], paper.y1 = numbers[1], paper.x2 = numbers[2], paper.y2 = numbers[3];
    // The numbers are x1 y1 x2 y2: the origin must not be negative and both sides must be longer
    // than zero.
    return paper.x1 >= 0 && paper.y1 >= 0 && paper.x2 > paper.x1 && paper.y2 > paper.y1;
  }

  bool Paper(const std::string& value) {
    const auto [name, rectangle] = SplitBar(value);
    PaperSize paper{name};
    if (name.empty() || !Rectangle(rectangle, paper)) return Fail("bad Paper: " + value);
    m_model.papers.push_back(paper);
    return true;
  }

  bool ScanArea(const std::string& value) {
    const auto [name, rectangle] = SplitBar(value);
    // The name is set before the check; on failure Read stops anyway.
    m_autoPaper.name = name;
    if (name.empty() || !Rectangle(rectangle, m_autoPaper)) return Fail("bad ScanArea: " + value);
    m_scanArea = true;
    return true;
  }

  bool PowerSaving(const std::string& value) {
    std::vector<int> numbers;
    // "none" only turns power saving off; earlier time values stay.
    if (strcasecmp(value.c_str(), "none") == 0) return (m_model.powerSaving = false), true;
    // Needs minimum ≤ time ≤ maximum with a minimum of at least 1: "15 1 240" passes, "0 1 240"
    // fails.
    if (!ReadNumbers(value, numbers, 3) || numbers[1] > numbers[0] || numbers[0] > numbers[2] || numbers[1] < 1)
      return Fail("PowerSaving must be none or: time minimum maximum");
    m_model.powerSaving = true;
    m_model.powerTime = numbers[0], m_model.powerMinimum = numbers[1], m_model.powerMaximum = numbers[2];
    return true;
  }

  bool Device(const std::string& value) {
    static const std::string kSane = "sane:";
    // "sane:" alone fails the length test; "sane:   " passes it but fails at the empty-pattern
    // check after trimming.
    if (value.size() <= kSane.size() || strncasecmp(value.c_str(), kSane.c_str(), kSane.size()) != 0)
      return Fail("Device must be sane:<device name pattern>: " + value);
    m_model.sanePattern = TrimBlanks(value.substr(kSane.size()));
    return !m_model.sanePattern.empty() || Fail("Device without a device name pattern");
  }

  bool Buttons(const std::string& value) {
    std::istringstream in(value);
    m_model.buttonSensors.clear();
    // A later Buttons line replaces the list. A name's position (1 to 4) becomes its button number
    // when a SANE model is built.
    for (std::string sensor; in >> sensor;) m_model.buttonSensors.push_back(sensor);
    if (m_model.buttonSensors.empty() || m_model.buttonSensors.size() > 4)
      return Fail("Buttons names one to four sensor options: " + value);
    return true;
  }

  ScannerModel& m_model;
  std::string& m_error;
  PaperSize m_autoPaper;
  bool m_scanArea = false;
};
}  // namespace

std::optional<ScannerModel> ModelFile::Read(const std::string& path, std::string& error) {
  const SmallFile file = ReadSmallFile(path);
  if (file.result != SmallFileResult::kRead) {
    // Uses ReadSmallFile's own reason when it gives one.
    error = file.problem.empty() ? "cannot open " + path : file.problem;
    return std::nullopt;
  }
  std::istringstream in(file.text);
  ScannerModel model;
  ModelParser parser(model, error);
  std::string raw;
  // Blank and comment lines are counted too, so the reported number matches the file.
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string line = TrimBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits the line, so a value may contain '='.
    const auto equals = line.find('=');
    const bool ok = equals != std::string::npos
                        ? parser.Line(TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1)))
                        : parser.Fail("no '='");
    if (!ok) {
      error = path + ":" + std::to_string(number) + ": " + error;
      return std::nullopt;
    }
  }
  // Errors from Finish carry no path or line number, since they concern the file as a whole.
  if (!parser.Finish()) return std::nullopt;
  return model;
}

}  // namespace fenrowe
