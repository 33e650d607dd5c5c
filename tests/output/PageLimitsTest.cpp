// Pages of a few hundred bytes whose headers declare gigabytes: the readers refuse them (at the
// header or at the first row) without taking the memory they declare.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <ostream>
#include <vector>

#include "TestFolder.h"
#include "output/image/ImageReader.h"

namespace {

// What one page may add to the process's peak, measured from the test's start so that a
// sanitizer's own memory does not count.
constexpr long kPageLimitKb = 300 * 1024;

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct HostileCase {
  const char* file;
  const char* declares;
  bool headerRefused;  // else the header opens and the first row fails
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.file; }

class HostilePage : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePage, IsRefusedWithinThePageMemoryCap) {
  const HostileCase& c = GetParam();
  const long peakBefore = PeakResidentKb();
  auto reader = OpenImageReader(Fixture(c.file));
  if (c.headerRefused) {
    EXPECT_FALSE(reader) << c.declares;
  } else {
    ASSERT_TRUE(reader) << c.declares;
    std::vector<uint8_t> row(reader->Info().RowBytes());
    EXPECT_FALSE(reader->ReadRow(row.data())) << c.declares;
  }
  EXPECT_LT(PeakResidentKb() - peakBefore, kPageLimitKb) << c.declares;
}

INSTANTIATE_TEST_SUITE_P(
    Declared, HostilePage,
    testing::Values(HostileCase{"huge-progressive.jpg", "a progressive 60000 x 60000 colour JPEG", false},
                    HostileCase{"huge-interlaced.png", "an interlaced 20000 x 20000 colour PNG", true},
                    HostileCase{"huge-strip.tif", "a bottom-up 25000 x 10000 colour TIFF in one strip", false},
                    HostileCase{"huge-row.tif", "a grey TIFF row of 3,000,000,000 pixels", true}));

}  // namespace
