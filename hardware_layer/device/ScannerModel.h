// What one scanner model offers, as its model file describes it.
#pragma once

#include <string>
#include <vector>

namespace fenrowe {

enum class SourceKind { Flatbed, FeederFront, FeederDuplex };

struct ScanSource {
  std::string name;
  SourceKind kind = SourceKind::FeederFront;
};

struct PaperSize {
  std::string name;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inches
};

struct ScannerModel {
  std::string folderName;  // the model's folder under MLD
  std::string name;        // the scanner name shown to the user
  int type = 0;            // non-zero: duplex
  std::vector<ScanSource> sources;
  // The first entry is the automatic size; its rectangle is the model's whole scan area.
  std::vector<PaperSize> papers;
  std::vector<int> resolutions;
  int maxResolution = 0;
  bool powerSaving = false;
  int powerTime = 15, powerMinimum = 1, powerMaximum = 240;  // minutes

  // A SANE device: the pattern of `Device = sane:<pattern>`; empty for the virtual scanner.
  // For such a model the keys above hold what the model file gives, which takes the place of
  // what the device's options say (device/SaneModel.h): `papers` then holds only the Paper
  // lines, and `areaName` the name of the whole area.
  std::string sanePattern;
  std::string areaName;
  std::vector<std::string> buttonSensors;  // the sensor options of buttons 1 to 4
  std::string powerOption;                 // the backend's option that sets power saving

  bool IsSane() const { return !sanePattern.empty(); }
};

}  // namespace fenrowe
