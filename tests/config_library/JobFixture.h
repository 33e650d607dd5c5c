// Job records and hand-made job files for the tests: every setting with its position in a
// destination element, as the file format places it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ButtonCfg.h"

// Binds one text member of ButtonCfg to its index among a destination element's children, so loops
// can reach every text setting through one pointer-to-member.
struct TextSetting {
  char16_t (ButtonCfg::*field)[kCfgTextChars];
  int position;
};
struct NumberSetting {
  int32_t ButtonCfg::*field;
  int position;
};

// The nine settings held as text; PositionText checks this table to choose the text form for a
// position. Together with kNumberSettings these cover positions 0 to 60 once each, matching the 61
// entries of kSettingNames.
inline const TextSetting kTextSettings[] = {
    {&ButtonCfg::szJobName, 0},      {&ButtonCfg::szSaveFolder, 1},        {&ButtonCfg::szFileNameTemplate, 2},
    {&ButtonCfg::szFileFormat, 4},   {&ButtonCfg::szCompressionOption, 5}, {&ButtonCfg::szOCRLanguage, 8},
    {&ButtonCfg::szPrinterName, 14}, {&ButtonCfg::szApplication, 15},      {&ButtonCfg::nDataSize, 21},
};

// The 52 settings held as int32_t, each read and written as a number at its position; the member
// pointer type requires each listed member, szDescreenParam included, to be an int32_t.
inline const NumberSetting kNumberSettings[] = {
    {&ButtonCfg::nFileNameSN, 3},
    {&ButtonCfg::nCompressionOption, 6},
    {&ButtonCfg::bOCRText, 7},
    {&ButtonCfg::bContinuousScan, 9},
    {&ButtonCfg::bOpenfile, 10},
    {&ButtonCfg::bOpenImage, 11},
    {&ButtonCfg::bOverWrite, 12},
    {&ButtonCfg::bDeleteBackupImage, 13},
    {&ButtonCfg::nScanSource, 16},
    {&ButtonCfg::nScanMedia, 17},
    {&ButtonCfg::nScanMode, 18},
    {&ButtonCfg::nScanSize, 19},
    {&ButtonCfg::nScanResolution, 20},
    {&ButtonCfg::nBrightness, 22},
    {&ButtonCfg::nContrast, 23},
    {&ButtonCfg::nThreshold, 24},
    {&ButtonCfg::bAutoThreshold, 25},
    {&ButtonCfg::bDeskew, 26},
    {&ButtonCfg::bColorRestoration, 27},
    {&ButtonCfg::bDescreen, 28},
    {&ButtonCfg::szDescreenParam, 29},
    {&ButtonCfg::bUnsharpMask, 30},
    {&ButtonCfg::szUnsharpMaskParam, 31},
    {&ButtonCfg::bDustRemovavl, 32},
    {&ButtonCfg::szDustRemovavlParam, 33},
    {&ButtonCfg::bDenoise, 34},
    {&ButtonCfg::szDenoiseParam, 35},
    {&ButtonCfg::bTextEnhancement, 36},
    {&ButtonCfg::bBackgroundColorSmoothing, 37},
    {&ButtonCfg::bRemoveColor, 38},
    {&ButtonCfg::bSmoothing, 39},
    {&ButtonCfg::nSmoothingParam, 40},
    {&ButtonCfg::bPunchHolesRemoval, 41},
    {&ButtonCfg::nHoles, 42},
    {&ButtonCfg::bEdgeCorrection, 43},
    {&ButtonCfg::bFliedColorAuto, 44},
    {&ButtonCfg::bFliedColorBlack, 45},
    {&ButtonCfg::bFliedColorWhite, 46},
    {&ButtonCfg::nFileAreaUnit, 47},
    {&ButtonCfg::nFiledAreaUp, 48},
    {&ButtonCfg::nFiledAreaDown, 49},
    {&ButtonCfg::nFiledAreaLeft, 50},
    {&ButtonCfg::nFiledAreaRight, 51},
    {&ButtonCfg::nRotation, 52},
    {&ButtonCfg::nMirror, 53},
    {&ButtonCfg::nTwoMerge, 54},
    {&ButtonCfg::bInvert, 55},
    {&ButtonCfg::bBlankPageSen, 56},
    {&ButtonCfg::nBlankPageSen, 57},
    {&ButtonCfg::bDetection, 58},
    {&ButtonCfg::bAutoLevel, 59},
    {&ButtonCfg::bColorMatch, 60},
};

// Tag names by position: entry i is the element JobXml writes for setting i, so the order must
// follow the positions in the two tables above.
inline const char* const kSettingNames[] = {
    "szJobName",
    "szSaveFolder",
    "szFileNameTemplate",
    "nFileNameSN",
    "szFileFormat",
    "szCompressionOption",
    "nCompressionOption",
    "bOCRText",
    "szOCRLanguage",
    "bContinuousScan",
    "bOpenfile",
    "bOpenImage",
    "bOverWrite",
    "bDeleteBackupImage",
    "szPrinterName",
    "szApplication",
    "nScanSource",
    "nScanMedia",
    "nScanMode",
    "nScanSize",
    "nScanResolution",
    "nDataSize",
    "nBrightness",
    "nContrast",
    "nThreshold",
    "bAutoThreshold",
    "bDeskew",
    "bColorRestoration",
    "bDescreen",
    "szDescreenParam",
    "bUnsharpMask",
    "szUnsharpMaskParam",
    "bDustRemovavl",
    "szDustRemovavlParam",
    "bDenoise",
    "szDenoiseParam",
    "bTextEnhancement",
    "bBackgroundColorSmoothing",
    "bRemoveColor",
    "bSmoothing",
    "nSmoothingParam",
    "bPunchHolesRemoval",
    "nHoles",
    "bEdgeCorrection",
    "bFliedColorAuto",
    "bFliedColorBlack",
    "bFliedColorWhite",
    "nFileAreaUnit",
    "nFiledAreaUp",
    "nFiledAreaDown",
    "nFiledAreaLeft",
    "nFiledAreaRight",
    "nRotation",
    "nMirror",
    "nTwoMerge",
    "bInvert",
    "bBlankPageSen",
    "nBlankPageSen",
    "bDetection",
    "bAutoLevel",
    "bColorMatch",
};

// Tags for destinations 0 to 5 in file order; JobXml uses "Dest" beyond them or when names are
// turned off.
inline const char* const kDestinationElements[] = {"Folder", "E-Mail", "Print", "PDF", "OCR", "Application"};

// A zeroed record on the heap (the record is 8.5 KB).
inline std::unique_ptr<ButtonCfg> NewRecord() {
  auto record = std::make_unique<ButtonCfg>();
  // Zeroing every byte leaves each text field an empty, terminated string and each number 0, which
  // Differences and the round-trip tests rely on.
  std::memset(record.get(), 0, sizeof(ButtonCfg));
  return record;
}

// Stores text with the rest of the field zeroed; the text must be shorter than kCfgTextChars to
// leave a terminator, since the copy takes its length from text alone.
inline void SetText(char16_t (&field)[kCfgTextChars], const std::u16string& text) {
  std::fill_n(field, kCfgTextChars, u'\0');
  std::copy(text.begin(), text.end(), field);
}

// Each char becomes one UTF-16 unit, so only ASCII input keeps its characters.
inline std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The text a hand-made file gives setting position of destination dest.
inline std::string PositionText(int dest, int position) {
  // A position is text when kTextSettings lists it, for example 0 or 21.
  bool isText = std::any_of(std::begin(kTextSettings), std::end(kTextSettings),
                            [position](const TextSetting& s) { return s.position == position; });
  // Text values read "d<dest> s<position>" and numbers dest*1000 - position, so each destination
  // and position gets its own value: destination 2, position 7 gives 1993; destination 0, position
  // 3 gives -3; destination 1, position 4 gives "d1 s4".
  return isText ? "d" + std::to_string(dest) + " s" + std::to_string(position) : std::to_string(dest * 1000 - position);
}

// A record whose settings hold the values that PositionText gives for destination dest.
inline std::unique_ptr<ButtonCfg> PositionRecord(int dest) {
  auto record = NewRecord();
  // m_nScanTo records which destination the values came from; Differences compares it too.
  record->m_nScanTo = dest;
  for (const auto& s : kTextSettings) SetText((*record).*s.field, Widen(PositionText(dest, s.position)));
  // std::stoi reads the signed numbers PositionText gives, negative ones for destination 0.
  for (const auto& s : kNumberSettings) (*record).*s.field = std::stoi(PositionText(dest, s.position));
  return record;
}

// A job file: rootTag opens the root, each destination holds settingCounts[d] settings with
// PositionText values, or empty ones unless valued (element names "s" unless named).
inline std::string JobXml(const std::string& rootTag, const std::vector<int>& settingCounts, bool named = true,
                          bool valued = true) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + rootTag + "\n";
  // One element per entry of settingCounts, destination d holding settingCounts[d] children; more
  // than six destinations, or more than 61 settings, fall back to the tags "Dest" and "s".
  for (std::size_t d = 0; d < settingCounts.size(); ++d) {
    std::string dest = named && d < 6 ? kDestinationElements[d] : "Dest";
    xml += "  <" + dest + ">\n";
    for (int i = 0; i < settingCounts[d]; ++i) {
      std::string name = named && i < 61 ? kSettingNames[i] : "s";
      // The child's index doubles as its file position, so a valued file matches PositionRecord(d)
      // at every position up to 60.
      std::string value = valued ? PositionText(static_cast<int>(d), i) : "";
      xml += "    <" + name + ">" + value + "</" + name + ">\n";
    }
    xml += "  </" + dest + ">\n";
  }
  // The closing tag takes its name from rootTag up to the first space or '>': <cfg m_nScanTo="1">
  // gives cfg.
  std::string rootName = rootTag.substr(1, rootTag.find_first_of(" >") - 1);
  return xml + "</" + rootName + ">\n";
}

// The settings (and m_nScanTo) in which two records differ, by file position; "" when none.
// Texts compare up to their terminators.
inline std::string Differences(const ButtonCfg& a, const ButtonCfg& b) {
  // Lists m_nScanTo, then text positions, then number positions, each followed by a space, e.g.
  // "m_nScanTo 4 17 " when those three differ.
  std::string diff = a.m_nScanTo == b.m_nScanTo ? "" : "m_nScanTo ";
  for (const auto& s : kTextSettings) {
    // Building a u16string from the array stops at the first zero, so bytes after a terminator
    // never count.
    if (std::u16string(a.*s.field) != std::u16string(b.*s.field)) diff += std::to_string(s.position) + " ";
  }
  for (const auto& s : kNumberSettings) {
    if (a.*s.field != b.*s.field) diff += std::to_string(s.position) + " ";
  }
  return diff;
}
