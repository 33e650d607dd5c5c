// The image-parameter block handed to the hardware layer's SetImageParam: a little-endian
// wire format of 4,392 bytes. The sender zero-fills the whole block before writing fields;
// every byte not named here stays 0. Flag bytes are 1 or 0.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ScanParam {
  uint8_t reserved0[3];
  uint8_t bTextEnhancement;  // 3
  uint8_t bEdgeFillAuto;     // 4: edge correction with automatic fill
  uint8_t bColorMatch;       // 5
  uint8_t bAutoLevel;        // 6
  uint8_t reserved7;
  uint8_t bBackgroundColorSmoothing;  // 8
  uint8_t bSmoothing;                 // 9: 0 when the background colour is removed
  uint8_t reserved10[2];
  int32_t nScanMode;  // 12
  uint8_t reserved16[7];
  uint8_t bInvert;  // 23
  uint8_t reserved24[16];
  uint8_t bDenoise;  // 40
  uint8_t reserved41[3];
  int32_t nDenoiseParam;  // 44
  uint8_t bDescreen;      // 48
  uint8_t reserved49[7];
  uint8_t bPunchHolesRemoval;  // 56
  uint8_t bAllHoles;           // 57: nHoles == 0
  uint8_t reserved58[6];
  uint8_t bEdgeCorrection;  // 64
  uint8_t reserved65[3];
  int32_t nEdgeFillColor[3];  // 68, 72, 76: 255s for black fill, 0s for white or none
  int32_t nFillAreaUp;        // 80
  int32_t nFillAreaDown;      // 84
  int32_t nFillAreaLeft;      // 88
  int32_t nFillAreaRight;     // 92
  int32_t nRotation;          // 96: a ScanRotation
  uint8_t bMirrorHorizontal;  // 100: nMirror == 1
  uint8_t bMirrorVertical;    // 101: nMirror == 2
  uint8_t reserved102[6];
  uint8_t bAutoSize;  // 108: the first paper entry (automatic size)
  uint8_t reserved109[11];
  int32_t nScanMedia;         // 120
  uint8_t bColorRestoration;  // 124
  uint8_t bUnsharpMask;       // 125
  uint8_t reserved126[2];
  int32_t nUnsharpMaskParam;  // 128
  uint8_t bDustRemoval;       // 132
  uint8_t reserved133[3];
  int32_t nDustRemovalParam;  // 136
  uint8_t reserved140[4132];
  int32_t nBrightness;     // 4272
  int32_t nContrast;       // 4276
  uint8_t bAutoThreshold;  // 4280
  uint8_t reserved4281[3];
  int32_t nThreshold;  // 4284
  uint8_t reserved4288[32];
  double dPaperCorners[8];  // 4320: (x1,y1) (x2,y1) (x2,y2) (x1,y2) in inches
  uint16_t nResolution;     // 4384
  uint8_t reserved4386[4];
  uint16_t nCompressionOption;  // 4390: JPEG quality of the page files
};
#pragma pack(pop)

// Rotation values of the block. The job's nRotation (0 none, 1 = 90 degrees clockwise,
// 2 = 90 degrees counter-clockwise, 3 = 180 degrees) is sent mapped 0,1,2,3 -> 0,3,1,2.
enum ScanRotation : int32_t {
  kScanRotateNone = 0,
  kScanRotate90Ccw = 1,
  kScanRotate180 = 2,
  kScanRotate90Cw = 3,
};

// Colour modes of nScanMode (the job's colour mode index).
enum ScanColorMode : int32_t {
  kScanModeColor = 0,
  kScanModeGray = 1,
  kScanModeBlackWhite = 2,
};

static_assert(sizeof(ScanParam) == 4392);
static_assert(offsetof(ScanParam, bTextEnhancement) == 3);
static_assert(offsetof(ScanParam, bSmoothing) == 9);
static_assert(offsetof(ScanParam, nScanMode) == 12);
static_assert(offsetof(ScanParam, bInvert) == 23);
static_assert(offsetof(ScanParam, bDenoise) == 40);
static_assert(offsetof(ScanParam, nDenoiseParam) == 44);
static_assert(offsetof(ScanParam, bDescreen) == 48);
static_assert(offsetof(ScanParam, bPunchHolesRemoval) == 56);
static_assert(offsetof(ScanParam, bEdgeCorrection) == 64);
static_assert(offsetof(ScanParam, nEdgeFillColor) == 68);
static_assert(offsetof(ScanParam, nFillAreaUp) == 80);
static_assert(offsetof(ScanParam, nRotation) == 96);
static_assert(offsetof(ScanParam, bMirrorHorizontal) == 100);
static_assert(offsetof(ScanParam, bAutoSize) == 108);
static_assert(offsetof(ScanParam, nScanMedia) == 120);
static_assert(offsetof(ScanParam, bColorRestoration) == 124);
static_assert(offsetof(ScanParam, nUnsharpMaskParam) == 128);
static_assert(offsetof(ScanParam, bDustRemoval) == 132);
static_assert(offsetof(ScanParam, nDustRemovalParam) == 136);
static_assert(offsetof(ScanParam, nBrightness) == 4272);
static_assert(offsetof(ScanParam, nContrast) == 4276);
static_assert(offsetof(ScanParam, bAutoThreshold) == 4280);
static_assert(offsetof(ScanParam, nThreshold) == 4284);
static_assert(offsetof(ScanParam, dPaperCorners) == 4320);
static_assert(offsetof(ScanParam, nResolution) == 4384);
static_assert(offsetof(ScanParam, nCompressionOption) == 4390);
