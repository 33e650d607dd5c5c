/*
 * Unit checks of PlaceImage, SendSize and ScaledImageReader without any printer. PlaceImage sizes
 * an image from its pixel size and dpi (72 points per inch), shrinks it to fit the printable area
 * and centres it on the sheet. SendSize limits the pixels sent to what the printer's dpi can show
 * at that size, and ScaledImageReader averages source rows and columns into a smaller image.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "PrintLayout.h"
#include "ScaledImageReader.h"

namespace {

// A4 and Letter in points, with margins of 18 points at the sides and 36 at top and bottom.
constexpr PrintSheet kA4{595.28, 841.89, 18, 36, 577.28, 805.89};
// Printable area here runs from 18 to 594 across and 36 to 756 up, so 576 x 720 points.
constexpr PrintSheet kLetter{612, 792, 18, 36, 594, 756};
// The left margin of 100 makes the area 494 wide and off centre.
constexpr PrintSheet kLopsided{612, 792, 100, 36, 594, 756};

struct PlaceCase {
  const char* name;
  PrintSheet sheet;
  uint32_t width, height;
  int dpi;
  double expectWidth, expectHeight;  // points
  bool centred = true;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placement : public testing::TestWithParam<PlaceCase> {};

// The placement must keep the aspect ratio and stay within left, right, bottom and top, allowing
// 1e-9 for rounding.
TEST_P(Placement, KeepsTheScannedSizeCentredInsideThePrintableArea) {
  const PlaceCase& c = GetParam();
  const PrintPlacement placed = PlaceImage(c.sheet, c.width, c.height, c.dpi);
  EXPECT_NEAR(placed.width, c.expectWidth, 0.01);
  EXPECT_NEAR(placed.height, c.expectHeight, 0.01);
  EXPECT_NEAR(placed.width / placed.height, static_cast<double>(c.width) / c.height, 1e-6) << "aspect ratio";
  EXPECT_GE(placed.x, c.sheet.left - 1e-9);
  EXPECT_GE(placed.y, c.sheet.bottom - 1e-9);
  EXPECT_LE(placed.x + placed.width, c.sheet.right + 1e-9);
  EXPECT_LE(placed.y + placed.height, c.sheet.top + 1e-9);
  if (c.centred) {
    EXPECT_NEAR(placed.x + placed.width / 2, c.sheet.width / 2, 0.01) << "centred across";
    EXPECT_NEAR(placed.y + placed.height / 2, c.sheet.height / 2, 0.01) << "centred down";
  }
}

// Example, LargerThanTheArea: 3000 x 4000 at 300 dpi is 720 x 960 points, and scaling by 720/960
// gives 540 x 720.
INSTANTIATE_TEST_SUITE_P(Cases, Placement,
                         testing::Values(
                             // 2000 x 1754 at 300 dpi is 6.67 x 5.85 inches, not 6 x 5.
                             PlaceCase{"FractionalInchesAt300", kA4, 2000, 1754, 300, 480, 1754 * 72.0 / 300},
                             // Under an inch still prints.
                             PlaceCase{"HalfInchAt200", kLetter, 100, 150, 200, 36, 54},
                             PlaceCase{"FractionalAt600", kLetter, 1500, 1050, 600, 180, 126},
                             // Larger than the printable area: scaled down to its height (720 points).
                             PlaceCase{"LargerThanTheArea", kLetter, 3000, 4000, 300, 540, 720},
                             // No resolution: fit to the printable area (559.28 wide).
                             PlaceCase{"NoResolutionFits", kA4, 1000, 500, 0, 559.28, 279.64},
                             PlaceCase{"NoResolutionTall", kLetter, 100, 1000, 0, 72, 720},
                             PlaceCase{"LopsidedMargins", kLopsided, 1400, 300, 200, 494, 105.8571, false}),
                         [](const testing::TestParamInfo<PlaceCase>& param) { return std::string(param.param.name); });

TEST(Placement, MovesAnImageThatCentringPutsIntoAMarginBackInside) {
  // Centring 468 on a 612 sheet gives x = 72, inside the 100 margin, so x moves to 100 and the
  // right edge at 568 stays within 594.
  const PrintPlacement placed = PlaceImage(kLopsided, 1300, 300, 200);  // 468 wide: centred at 72
  EXPECT_NEAR(placed.width, 468, 0.01);
  EXPECT_NEAR(placed.x, 100, 0.01);
}

TEST(Placement, GivesNothingForAnEmptyImage) {
  // A zero dimension gives a 0 x 0 placement.
  const PrintPlacement placed = PlaceImage(kLetter, 0, 100, 300);
  EXPECT_EQ(placed.width, 0);
  EXPECT_EQ(placed.height, 0);
}

TEST(SendSize, NeverSendsMorePixelsThanThePrinterCanShow) {
  // 4960 x 7016 at 600 dpi is 595.2 x 841.92 points; fitting the height of 769.89 leaves about
  // 544.3 points, or 7.56 inches, so 300 dpi allows about 2268 pixels across.
  const PrintPlacement a4At600 = PlaceImage(kA4, 4960, 7016, 600);  // larger than the area: scaled down
  const PixelSize reduced = SendSize(a4At600, 4960, 7016, 300);
  EXPECT_NEAR(reduced.width / (a4At600.width / 72), 300, 1);
  EXPECT_NEAR(static_cast<double>(reduced.width) / reduced.height, 4960.0 / 7016, 0.001);
  const PrintPlacement small = PlaceImage(kA4, 400, 300, 200);
  // 400 x 300 at 200 dpi is 2 x 1.5 inches; 300 dpi would allow 600 x 450, so the image is never
  // scaled up and keeps its pixels.
  const PixelSize kept = SendSize(small, 400, 300, 300);
  EXPECT_EQ(kept.width, 400u);
  EXPECT_EQ(kept.height, 300u);
}

// A one-channel image served from given rows; the first row sets the width, so rows must not be
// empty.
class RowsReader : public ImageReader {
 public:
  RowsReader(std::vector<std::vector<uint8_t>> rows) : m_rows(std::move(rows)) {
    m_info.width = static_cast<uint32_t>(m_rows[0].size());
    m_info.height = static_cast<uint32_t>(m_rows.size());
    m_info.channels = 1;
  }
  bool ReadRow(uint8_t* row) override {
    // After the last row every read fails, which ends the image.
    if (m_next >= m_rows.size()) return false;
    std::copy(m_rows[m_next].begin(), m_rows[m_next].end(), row);
    ++m_next;
    return true;
  }

 private:
  std::vector<std::vector<uint8_t>> m_rows;
  std::size_t m_next = 0;
};

// Five columns by three rows become 2 x 1: the first target pixel takes columns 0 and 1 and the
// second columns 2 to 4, over all three rows.
TEST(ScaledImageReader, AveragesTheSourcePixelsEachTargetPixelCovers) {
  ScaledImageReader scaled(std::make_unique<RowsReader>(std::vector<std::vector<uint8_t>>{
                               {0, 100, 200, 200, 255}, {100, 100, 0, 0, 255}, {30, 30, 30, 30, 30}}),
                           2, 1);
  ASSERT_EQ(scaled.Info().width, 2u);
  ASSERT_EQ(scaled.Info().height, 1u);
  uint8_t row[2] = {};
  ASSERT_TRUE(scaled.ReadRow(row));
  // Adding 2 to six values and 4 to nine rounds to nearest with ties down: 360/6 gives 60 and
  // 1004/9 gives 111.
  EXPECT_EQ(row[0], (0 + 100 + 100 + 100 + 30 + 30 + 2) / 6);
  EXPECT_EQ(row[1], (200 + 200 + 255 + 0 + 0 + 255 + 30 + 30 + 30 + 4) / 9);
  EXPECT_FALSE(scaled.ReadRow(row));
}

}  // namespace
