/*
 * Checks the byte layout that BuildScanParam writes into a ScanParam from a job's ButtonCfg and a
 * paper rectangle. It reads raw bytes at fixed offsets rather than fields, so any change to the
 * struct's layout shows up here. Each test starts from EmptyJob, which makes the builder write
 * nothing, and changes only the fields under test. ChooseScanSource is checked at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ScanParamBuilder.h"

namespace {

ButtonCfg EmptyJob() {
  ButtonCfg job;
  // Every field starts at zero; then the two fields whose zero value itself turns a switch on are
  // moved off zero.
  std::memset(&job, 0, sizeof job);
  job.nScanSize = 3;  // not the automatic size, so byte 108 stays 0
  job.nHoles = 1;     // not "all holes", so byte 57 stays 0
  return job;
}

const uint8_t* Bytes(const ScanParam& param) { return reinterpret_cast<const uint8_t*>(&param); }

// memcpy reads an int32 at any offset without alignment or aliasing trouble.
int32_t I32At(const ScanParam& param, size_t offset) {
  int32_t value;
  std::memcpy(&value, Bytes(param) + offset, sizeof value);
  return value;
}

TEST(BuildScanParam, EmptyJobLeavesEveryByteZero) {
  const ScanParam param = BuildScanParam(EmptyJob(), PaperRect{});
  for (size_t i = 0; i < sizeof param; ++i) ASSERT_EQ(Bytes(param)[i], 0) << "offset " << i;
}

struct FlagCase {
  const char* name;
  void (*set)(ButtonCfg&);
  size_t offset;
};

TEST(BuildScanParam, EachSwitchSetsOnlyItsByte) {
  // Each case sets one job field and names the one byte that must become 1. bTextEnhancement is
  // set to 7 but expected as 1, and nHoles 0 and nScanSize 0 turn their bytes on by being zero.
  const FlagCase cases[] = {
      {"text enhancement", [](ButtonCfg& j) { j.bTextEnhancement = 7; }, 3},
      {"colour match", [](ButtonCfg& j) { j.bColorMatch = 1; }, 5},
      {"auto level", [](ButtonCfg& j) { j.bAutoLevel = 1; }, 6},
      {"background smoothing", [](ButtonCfg& j) { j.bBackgroundColorSmoothing = 1; }, 8},
      {"smoothing", [](ButtonCfg& j) { j.bSmoothing = 1; }, 9},
      {"invert", [](ButtonCfg& j) { j.bInvert = 1; }, 23},
      {"denoise", [](ButtonCfg& j) { j.bDenoise = 1; }, 40},
      {"descreen", [](ButtonCfg& j) { j.bDescreen = 1; }, 48},
      {"punch holes", [](ButtonCfg& j) { j.bPunchHolesRemoval = 1; }, 56},
      {"all holes", [](ButtonCfg& j) { j.nHoles = 0; }, 57},
      {"mirror 1", [](ButtonCfg& j) { j.nMirror = 1; }, 100},
      {"mirror 2", [](ButtonCfg& j) { j.nMirror = 2; }, 101},
      {"automatic size", [](ButtonCfg& j) { j.nScanSize = 0; }, 108},
      {"colour restoration", [](ButtonCfg& j) { j.bColorRestoration = 1; }, 124},
      {"unsharp mask", [](ButtonCfg& j) { j.bUnsharpMask = 1; }, 125},
      {"dust removal", [](ButtonCfg& j) { j.bDustRemovavl = 1; }, 132},
      {"auto threshold", [](ButtonCfg& j) { j.bAutoThreshold = 1; }, 4280},
  };
  for (const FlagCase& c : cases) {
    ButtonCfg job = EmptyJob();
    c.set(job);
    const ScanParam param = BuildScanParam(job, PaperRect{});
    for (size_t i = 0; i < sizeof param; ++i) {
      // Every other byte must stay 0, which catches a switch that also writes a neighbouring
      // field.
      ASSERT_EQ(Bytes(param)[i], i == c.offset ? 1 : 0) << c.name << " at offset " << i;
    }
  }
}

TEST(BuildScanParam, EdgeCorrectionWithAutomaticFillSetsBothBytes) {
  ButtonCfg job = EmptyJob();
  job.bFliedColorAuto = 1;
  // bFliedColorAuto alone leaves bEdgeFillAuto at 0; together with bEdgeCorrection, both byte 4
  // and byte 64 become 1.
  EXPECT_EQ(BuildScanParam(job, {}).bEdgeFillAuto, 0);  // automatic fill alone is not sent
  job.bEdgeCorrection = 1;
  const ScanParam param = BuildScanParam(job, {});
  EXPECT_EQ(Bytes(param)[4], 1);
  EXPECT_EQ(Bytes(param)[64], 1);
}

TEST(BuildScanParam, RemovedColourSuppressesSmoothing) {
  ButtonCfg job = EmptyJob();
  job.bSmoothing = 1;
  job.bRemoveColor = 1;
  EXPECT_EQ(Bytes(BuildScanParam(job, {}))[9], 0);
}

TEST(BuildScanParam, EdgeFillColourWhiteWinsOverBlack) {
  struct Case {
    int black, white, fill;
  } cases[] = {{0, 0, 0}, {1, 0, 255}, {0, 1, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    ButtonCfg job = EmptyJob();
    job.bFliedColorBlack = c.black;
    job.bFliedColorWhite = c.white;
    const ScanParam param = BuildScanParam(job, {});
    for (size_t offset : {68u, 72u, 76u}) {
      EXPECT_EQ(I32At(param, offset), c.fill) << "black " << c.black << " white " << c.white;
    }
  }
}

TEST(BuildScanParam, RotationIsMapped) {
  // Rotation codes 1, 2 and 3 map to 3, 1 and 2, while 0, 4 and -1 all give 0.
  const int32_t expected[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}};
  for (const auto& pair : expected) {
    ButtonCfg job = EmptyJob();
    job.nRotation = pair[0];
    EXPECT_EQ(I32At(BuildScanParam(job, {}), 96), pair[1]) << "rotation " << pair[0];
  }
}

TEST(BuildScanParam, MirrorThreeSetsNeitherByte) {
  ButtonCfg job = EmptyJob();
  // Only mirror values 1 and 2 set a byte.
  job.nMirror = 3;
  const ScanParam param = BuildScanParam(job, {});
  EXPECT_EQ(param.bMirrorHorizontal, 0);
  EXPECT_EQ(param.bMirrorVertical, 0);
}

TEST(BuildScanParam, ValuesLandAtTheirOffsets) {
  ButtonCfg job = EmptyJob();
  job.nScanMode = 2;
  job.szDenoiseParam = 11;
  job.nFiledAreaUp = 21;
  job.nFiledAreaDown = 22;
  job.nFiledAreaLeft = 23;
  job.nFiledAreaRight = 24;
  job.nScanMedia = 5;
  job.szUnsharpMaskParam = 31;
  job.szDustRemovavlParam = 41;
  job.nBrightness = -40;
  job.nContrast = 60;
  job.nThreshold = 128;
  job.nScanResolution = 2400;
  // Of 0x12345, only the low 16 bits, 0x2345, land in the two bytes at 4390.
  job.nCompressionOption = 0x12345;  // only the low 16 bits travel
  const ScanParam param = BuildScanParam(job, {});
  const std::pair<size_t, int32_t> fields[] = {{12, 2},  {44, 11},  {80, 21},  {84, 22},    {88, 23},   {92, 24},
                                               {120, 5}, {128, 31}, {136, 41}, {4272, -40}, {4276, 60}, {4284, 128}};
  for (const auto& [offset, value] : fields) EXPECT_EQ(I32At(param, offset), value) << offset;
  uint16_t resolution, compression;
  std::memcpy(&resolution, Bytes(param) + 4384, 2);
  std::memcpy(&compression, Bytes(param) + 4390, 2);
  EXPECT_EQ(resolution, 2400);
  EXPECT_EQ(compression, 0x2345);
  // The four bytes between the resolution and the compression stay 0.
  EXPECT_EQ(Bytes(param)[4386] | Bytes(param)[4387] | Bytes(param)[4388] | Bytes(param)[4389], 0);
}

TEST(BuildScanParam, PaperCornersGoClockwiseFromTopLeft) {
  // Left 0.5, top 1.0, right 8.27 and bottom 11.69 become four x,y pairs of doubles from offset
  // 4320: top-left, top-right, bottom-right, then bottom-left.
  const ScanParam param = BuildScanParam(EmptyJob(), PaperRect{0.5, 1.0, 8.27, 11.69});
  const double expected[8] = {0.5, 1.0, 8.27, 1.0, 8.27, 11.69, 0.5, 11.69};
  for (int i = 0; i < 8; ++i) {
    double value;
    std::memcpy(&value, Bytes(param) + 4320 + 8 * i, sizeof value);
    EXPECT_DOUBLE_EQ(value, expected[i]) << "corner value " << i;
  }
}

TEST(ChooseScanSource, TakesTheJobsSourceOnlyWhenOffered) {
  // The job's source is taken only when it is below the offered count: 3 of 3, a negative source,
  // or a count of -1 all fall back to 0.
  EXPECT_EQ(ChooseScanSource(2, 3), 2);
  EXPECT_EQ(ChooseScanSource(3, 3), 0);
  EXPECT_EQ(ChooseScanSource(-1, 3), 0);
  EXPECT_EQ(ChooseScanSource(1, -1), 0);  // the count could not be read
}

}  // namespace
