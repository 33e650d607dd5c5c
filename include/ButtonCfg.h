// One scanner button's job settings for one destination, as it crosses between Quillon and
// Brastel. The layout is a wire format: texts are fixed fields of 256 UTF-16 units, every
// other field a signed 32-bit integer, no padding. Brastel reads and writes the first
// kButtonCfgLibraryBytes bytes (m_nScanTo and the 61 settings); the rest travels untouched.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kCfgTextChars = 256;  // 255 characters and a terminator
inline constexpr std::size_t kButtonCfgLibraryBytes = 4836;

// Destination codes, in the order of the job file's destination elements.
enum ScanDestination : int32_t {
  kDestFolder = 0,
  kDestEmail = 1,
  kDestPrint = 2,
  kDestPdf = 3,
  kDestOcr = 4,
  kDestApplication = 5,
};
inline constexpr int kDestinationCount = 6;
inline constexpr int kButtonCfgSettingCount = 61;

struct ButtonCfg {
  int32_t m_nScanTo;
  char16_t szJobName[kCfgTextChars];
  char16_t szSaveFolder[kCfgTextChars];
  char16_t szFileNameTemplate[kCfgTextChars];
  int32_t nFileNameSN;
  char16_t szFileFormat[kCfgTextChars];
  char16_t szCompressionOption[kCfgTextChars];
  int32_t nCompressionOption;
  int32_t bOCRText;
  char16_t szOCRLanguage[kCfgTextChars];
  int32_t bContinuousScan;
  int32_t bOpenfile;
  int32_t bOpenImage;
  int32_t bOverWrite;
  int32_t bDeleteBackupImage;
  char16_t szApplication[kCfgTextChars];
  char16_t szPrinterName[kCfgTextChars];
  int32_t nScanSource;
  int32_t nScanMedia;
  int32_t nScanMode;
  int32_t nScanSize;
  int32_t nScanResolution;
  char16_t nDataSize[kCfgTextChars];  // a text despite its prefix
  int32_t bTextEnhancement;
  int32_t bAutoThreshold;
  int32_t bColorMatch;
  int32_t bDeskew;
  int32_t bAutoLevel;
  int32_t nReserved1;
  int32_t bColorRestoration;
  int32_t bPunchHolesRemoval;
  int32_t nHoles;
  int32_t nBrightness;
  int32_t nContrast;
  int32_t nThreshold;
  int32_t nReserved2;
  int32_t nRotation;
  int32_t nMirror;
  int32_t nReserved3;
  int32_t nReserved4;
  int32_t bDescreen;
  int32_t szDescreenParam;  // integers despite their prefix
  int32_t bUnsharpMask;
  int32_t szUnsharpMaskParam;
  int32_t bDustRemovavl;
  int32_t szDustRemovavlParam;
  int32_t bDenoise;
  int32_t szDenoiseParam;
  int32_t bBackgroundColorSmoothing;
  int32_t bRemoveColor;
  int32_t bSmoothing;
  int32_t nSmoothingParam;
  int32_t bEdgeCorrection;
  int32_t bFliedColorAuto;
  int32_t bFliedColorBlack;
  int32_t bFliedColorWhite;
  int32_t nFileAreaUnit;
  int32_t nFiledAreaUp;
  int32_t nFiledAreaDown;
  int32_t nFiledAreaLeft;
  int32_t nFiledAreaRight;
  int32_t nTwoMerge;
  int32_t bInvert;
  int32_t bBlankPageSen;
  int32_t nBlankPageSen;
  int32_t bDetection;
  uint8_t byReserved[3704];
};

static_assert(sizeof(ButtonCfg) == 8540);
static_assert(offsetof(ButtonCfg, byReserved) == kButtonCfgLibraryBytes);
static_assert(offsetof(ButtonCfg, szJobName) == 4);
static_assert(offsetof(ButtonCfg, nFileNameSN) == 1540);
static_assert(offsetof(ButtonCfg, nDataSize) == 4152);
static_assert(offsetof(ButtonCfg, bTextEnhancement) == 4664);
