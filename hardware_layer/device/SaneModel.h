// A SANE device as a scanner model: what its options offer (sources, the whole scan area,
// resolutions, buttons, the paper sensor), narrowed or ordered by what its model file gives,
// and how each of the layer's settings reaches one of its options. Pure: made from the lines
// fenrowe-sane sends, so it is tested without a device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/ScannerModel.h"

namespace fenrowe {

struct SaneDeviceName {
  std::string name, vendor, model, type;
};

struct SaneOption {
  enum class Constraint { None, Range, Words, Strings };
  std::string name;
  int type = 0;  // SANE_Value_Type
  int unit = 0;  // SANE_Unit
  int cap = 0;   // SANE_CAP_* bits
  Constraint constraint = Constraint::None;
  std::vector<std::string> values;  // range: minimum, maximum, quantum; else the list

  bool IsSensor() const;
  bool IsNumber() const;
  std::vector<double> Numbers() const;
};

// A sensor option and the button (1 to 4) it stands for; 0 for one whose value names the
// button (an integer `function`, a string like hp5590's `button-pressed`).
struct SaneSensor {
  std::string option;
  int button = 0;
  bool isString = false;
};

struct SaneControls {
  std::vector<std::string> sourceValues;  // the `source` value of each source of the model
  std::string modeColor, modeGray;        // `mode` values; empty when the device has none
  bool resolutionFixed = false;           // `resolution` is FIXED, not INT
  bool hasResolution = false;
  bool hasGeometry = false;  // tl-x, tl-y, br-x, br-y
  std::vector<SaneSensor> sensors;
  std::string paperSensor;  // page-loaded, adf-loaded or doc-in-adf
  std::string powerOption;
};

struct SaneModel {
  ScannerModel model;
  SaneControls controls;
};

namespace sane_model {
// A shell-style pattern with `*` wildcards, matched on the device's name or on "vendor model"
// (a USB device's name changes when it is plugged in again).
bool Matches(const std::string& pattern, const SaneDeviceName& device);
// An option line of fenrowe-sane's (its fields without the leading "option"); empty if bad.
std::optional<SaneOption> ParseOption(const std::vector<std::string>& fields);
// The button (1 to 4) a sensor or a sensor's value of this name stands for; 0 for none.
int ButtonOfName(const std::string& name);
// Empty with `error` set when the device cannot serve as this model.
std::optional<SaneModel> Build(const ScannerModel& file, const SaneDeviceName& device,
                               const std::vector<SaneOption>& options, std::string& error);
}  // namespace sane_model

}  // namespace fenrowe
