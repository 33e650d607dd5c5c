// TIFF pages stored in another orientation than top-left are handed out top row first, left
// pixel first, however many bands of strips or tiles the page takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "TestFolder.h"
#include "output/image/TiffReader.h"

namespace {

constexpr uint32_t kWidth = 48;
constexpr uint32_t kHeight = 100;

// Each sample depends on its own column, row and channel, so a misplaced row, column or channel
// shows as a mismatch; the cast wraps modulo 256, e.g. x=47, y=99, c=2 gives 235+198+160=593,
// stored as 81.
uint8_t Sample(uint32_t x, uint32_t y, int c) { return static_cast<uint8_t>(x * 5 + y * 2 + c * 80); }

// flipRows and flipColumns tell how the stored orientation mirrors the page; tiled picks 16 by 16
// tiles instead of 8-row strips.
struct OrientationCase {
  uint16_t orientation;
  bool flipRows;
  bool flipColumns;
  bool tiled;
};

void PrintTo(const OrientationCase& c, std::ostream* os) {
  *os << "orientation " << c.orientation << (c.tiled ? " tiled" : " striped");
}

void WritePage(const std::string& path, const OrientationCase& c) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, c.orientation);
  // The file's row r, column x holds the page's pixel at the stored orientation's place.
  std::vector<uint8_t> stored(std::size_t{kWidth} * kHeight * 3);
  // When rows are flipped, file row r holds page row kHeight-1-r, so for the bottom-left cases the
  // file's first row is the page's row 99.
  for (uint32_t r = 0; r < kHeight; ++r)
    for (uint32_t x = 0; x < kWidth; ++x)
      for (int s = 0; s < 3; ++s)
        stored[(std::size_t{r} * kWidth + x) * 3 + s] =
            Sample(c.flipColumns ? kWidth - 1 - x : x, c.flipRows ? kHeight - 1 - r : r, s);
  if (c.tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(16 * 16 * 3);
    // kHeight 100 is not a multiple of 16, so the last band of tiles covers rows 96 to 99 only;
    // zeroing the tile leaves its remaining rows at 0. kWidth 48 is exactly three tiles, so
    // copying 16 pixels never runs past a row.
    for (uint32_t ty = 0; ty < kHeight; ty += 16) {
      for (uint32_t tx = 0; tx < kWidth; tx += 16) {
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t r = ty; r < std::min(ty + 16, kHeight); ++r)
          std::copy_n(&stored[(std::size_t{r} * kWidth + tx) * 3], 16 * 3, &tile[(r - ty) * 16 * 3]);
        ASSERT_GE(TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0), 0);
      }
    }
  } else {
    // 8 rows per strip gives 13 strips for 100 rows, the last holding 4.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    for (uint32_t r = 0; r < kHeight; ++r)
      ASSERT_GE(TIFFWriteScanline(tiff, &stored[std::size_t{r} * kWidth * 3], r, 0), 0);
  }
  TIFFClose(tiff);
}

class TiffOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(TiffOrientation, PageComesOutTopRowFirst) {
  TestFolder folder;
  const std::string path = folder.File("page.tif");
  WritePage(path, GetParam());
  auto reader = TiffReader::Open(path);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Info().width, kWidth);
  ASSERT_EQ(reader->Info().height, kHeight);
  ASSERT_EQ(reader->Info().channels, 3);
  std::vector<uint8_t> row(reader->Info().RowBytes());
  // Rows must come out in page order whatever the stored orientation, so row y is compared
  // directly with the page's own samples.
  for (uint32_t y = 0; y < kHeight; ++y) {
    ASSERT_TRUE(reader->ReadRow(row.data())) << "row " << y;
    for (uint32_t x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(row[x * 3 + c], Sample(x, y, c)) << "row " << y << " column " << x << " sample " << c;
  }
}

// Bottom-left and top-right are checked both striped and tiled; bottom-right is checked striped.
INSTANTIATE_TEST_SUITE_P(Stored, TiffOrientation,
                         testing::Values(OrientationCase{ORIENTATION_BOTLEFT, true, false, false},
                                         OrientationCase{ORIENTATION_BOTRIGHT, true, true, false},
                                         OrientationCase{ORIENTATION_TOPRIGHT, false, true, false},
                                         OrientationCase{ORIENTATION_BOTLEFT, true, false, true},
                                         OrientationCase{ORIENTATION_TOPRIGHT, false, true, true}));

}  // namespace
