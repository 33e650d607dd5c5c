/*
 * Translates a stored job record into the hardware layer's ScanParam. The struct is zeroed, then
 * filled from the record with image switches, edge fill, rotation, mirroring, tone and paper
 * corners. Flags become exactly 0 or 1, and rotation codes become the layer's constants.
 */
#include "ScanParamBuilder.h"

#include <cstring>

namespace {

uint8_t Flag(int32_t value) { return value != 0 ? 1 : 0; }

void SetEdgeFill(ScanParam& param, const ButtonCfg& job) {
  int32_t fill = 0;
  if (job.bFliedColorBlack != 0) fill = 255;
  if (job.bFliedColorWhite != 0) fill = 0;  // white wins when both are set
  for (int32_t& channel : param.nEdgeFillColor) channel = fill;
  param.nFillAreaUp = job.nFiledAreaUp;
  param.nFillAreaDown = job.nFiledAreaDown;
  param.nFillAreaLeft = job.nFiledAreaLeft;
  param.nFillAreaRight = job.nFiledAreaRight;
}

void SetImageSwitches(ScanParam& param, const ButtonCfg& job) {
  param.bTextEnhancement = Flag(job.bTextEnhancement);
  // Automatic edge fill takes effect only when edge correction is also on.
  param.bEdgeFillAuto = Flag(job.bEdgeCorrection != 0 && job.bFliedColorAuto != 0);
  param.bColorMatch = Flag(job.bColorMatch);
  param.bAutoLevel = Flag(job.bAutoLevel);
  param.bBackgroundColorSmoothing = Flag(job.bBackgroundColorSmoothing);
  // Removing colour turns smoothing off, whatever the smoothing setting is.
  param.bSmoothing = job.bRemoveColor != 0 ? 0 : Flag(job.bSmoothing);
  param.bInvert = Flag(job.bInvert);
  param.bDenoise = Flag(job.bDenoise);
  param.nDenoiseParam = job.szDenoiseParam;
  param.bDescreen = Flag(job.bDescreen);
  param.bPunchHolesRemoval = Flag(job.bPunchHolesRemoval);
  // nHoles 0 selects all holes; any other value leaves bAllHoles at 0.
  param.bAllHoles = Flag(job.nHoles == 0);
  param.bEdgeCorrection = Flag(job.bEdgeCorrection);
  param.bColorRestoration = Flag(job.bColorRestoration);
  param.bUnsharpMask = Flag(job.bUnsharpMask);
  param.nUnsharpMaskParam = job.szUnsharpMaskParam;
  param.bDustRemoval = Flag(job.bDustRemovavl);
  param.nDustRemovalParam = job.szDustRemovavlParam;
}

void SetPaper(ScanParam& param, const PaperRect& paper) {
  // For x1 0, y1 0, x2 210, y2 297 the array is 0,0, 210,0, 210,297, 0,297: the rectangle's four
  // corners in turn. dPaperCorners must hold at least eight doubles for the memcpy.
  const double corners[8] = {paper.x1, paper.y1, paper.x2, paper.y1, paper.x2, paper.y2, paper.x1, paper.y2};
  std::memcpy(param.dPaperCorners, corners, sizeof corners);
}

}  // namespace

int32_t MapScanRotation(int32_t nRotation) {
  switch (nRotation) {
    case 1: return kScanRotate90Cw;
    case 2: return kScanRotate90Ccw;
    case 3: return kScanRotate180;
    // Any code other than 1 to 3, negative ones included, means no rotation.
    default: return kScanRotateNone;
  }
}

int ChooseScanSource(int nScanSource, int nSourceCount) {
  // An index outside 0 to nSourceCount-1 falls back to source 0; with nSourceCount 0 or less,
  // every value gives 0.
  return nScanSource >= 0 && nScanSource < nSourceCount ? nScanSource : 0;
}

ScanParam BuildScanParam(const ButtonCfg& job, const PaperRect& paper) {
  ScanParam param;
  // Zeroing first leaves at 0 every field not set below.
  std::memset(&param, 0, sizeof param);
  SetImageSwitches(param, job);
  SetEdgeFill(param, job);
  param.nScanMode = job.nScanMode;
  param.nRotation = MapScanRotation(job.nRotation);
  // nMirror 1 sets only horizontal mirroring, 2 only vertical, and any other value neither.
  param.bMirrorHorizontal = Flag(job.nMirror == 1);
  param.bMirrorVertical = Flag(job.nMirror == 2);
  param.bAutoSize = Flag(job.nScanSize == 0);
  param.nScanMedia = job.nScanMedia;
  param.nBrightness = job.nBrightness;
  param.nContrast = job.nContrast;
  param.bAutoThreshold = Flag(job.bAutoThreshold);
  param.nThreshold = job.nThreshold;
  SetPaper(param, paper);
  // Only the low 16 bits are kept, so 65536 would become 0; the record rules' range of 1 to 65535
  // keeps such values out.
  param.nResolution = static_cast<uint16_t>(job.nScanResolution & 0xFFFF);
  param.nCompressionOption = static_cast<uint16_t>(job.nCompressionOption & 0xFFFF);
  return param;
}
