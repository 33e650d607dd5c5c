// The multi-page writer against libtiff writing the same rows itself: every page must carry the
// same tags, strips and pixels, whichever thread compressed them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "output/image/TiffWriter.h"

namespace {

// Pixels hold the page's rows top row first, each RowBytes long.
struct Page {
  ImageInfo info;
  std::vector<uint8_t> pixels;
};

// Smooth areas and noise, so that the compressed strips differ in length and the last strip of a
// page is shorter than the others.
Page MakePage(uint32_t width, uint32_t height, int channels, double dpi, uint32_t seed) {
  Page page{{width, height, channels, dpi, dpi}, {}};
  page.pixels.resize(page.info.RowBytes() * height);
  uint32_t noise = seed;
  for (uint32_t y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < page.info.RowBytes(); ++i) {
      // A linear congruential step whose wraparound in uint32_t is the modulus; seeding with the
      // page index makes each page's noise differ.
      noise = noise * 1664525u + 1013904223u;
      // Rows are grouped by 64 and row bytes by 500, and every third group is noise: y=0, i=0 is
      // busy; y=64, i=0 is smooth; y=128, i=500 gives 3 % 3 = 0, busy again.
      const bool busy = (y / 64 + i / 500) % 3 == 0;
      page.pixels[y * page.info.RowBytes() + i] =
          static_cast<uint8_t>(busy ? noise >> 24 : (i / channels + y + seed) / 7);
    }
  }
  return page;
}

// The reference: libtiff's own scanline path with the writer's tags.
void WriteReference(const std::string& path, const std::vector<Page>& pages, const std::vector<uint32_t>& stripRows) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.info.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.info.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.info.channels);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.info.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, stripRows[i]);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // The double resolutions are narrowed to float, as ReadAll reads them back as float.
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(page.info.xDpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(page.info.yDpi));
    for (uint32_t y = 0; y < page.info.height; ++y)
      ASSERT_GE(TIFFWriteScanline(tiff, const_cast<uint8_t*>(&page.pixels[y * page.info.RowBytes()]), y, 0), 0);
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
  }
  TIFFClose(tiff);
}

// Fields default to zero, so a tag TIFFGetField does not find stays zero in both files being
// compared.
struct Directory {
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, planar = 0, orientation = 0, unit = 0;
  float xRes = 0, yRes = 0;
  std::vector<std::vector<uint8_t>> rawStrips;
  std::vector<uint8_t> pixels;
};

std::vector<Directory> ReadAll(const std::string& path) {
  std::vector<Directory> pages;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) {
    ADD_FAILURE() << "cannot open " << path;
    return pages;
  }
  // The first directory is current right after opening; the loop goes on while TIFFReadDirectory
  // can move to another.
  do {
    Directory d;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &d.rowsPerStrip);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &d.photometric);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &d.compression);
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &d.planar);
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &d.orientation);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &d.unit);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &d.xRes);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &d.yRes);
    // Strips are read still compressed, so comparing them checks the compressor's output bytes,
    // not only the decoded pixels.
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
      std::vector<uint8_t> raw(TIFFRawStripSize(tiff, s));
      EXPECT_EQ(TIFFReadRawStrip(tiff, s, raw.data(), static_cast<tmsize_t>(raw.size())),
                static_cast<tmsize_t>(raw.size()));
      d.rawStrips.push_back(std::move(raw));
    }
    // Pixels are then decoded row by row into one buffer of height times the scanline size.
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    d.pixels.resize(static_cast<std::size_t>(rowBytes) * d.height);
    for (uint32_t y = 0; y < d.height; ++y)
      EXPECT_GE(TIFFReadScanline(tiff, &d.pixels[static_cast<std::size_t>(rowBytes) * y], y, 0), 0);
    pages.push_back(std::move(d));
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return pages;
}

// Stops at the first call that fails, so the caller only learns that some step returned false.
bool WritePages(TiffWriter& writer, const std::vector<Page>& pages) {
  for (const Page& page : pages) {
    if (!writer.BeginPage(page.info)) return false;
    for (uint32_t y = 0; y < page.info.height; ++y)
      if (!writer.WriteRow(&page.pixels[y * page.info.RowBytes()])) return false;
    if (!writer.EndPage()) return false;
  }
  return true;
}

struct PageShape {
  uint32_t width, height;
  int channels;
  double dpi;
};

struct PagesCase {
  const char* name;
  std::vector<PageShape> shapes;
};

void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

class LzwPages : public testing::TestWithParam<PagesCase> {};

TEST_P(LzwPages, MatchLibtiffsOwnStripsTagsAndPixels) {
  std::vector<Page> pages;
  for (const PageShape& shape : GetParam().shapes)
    pages.push_back(MakePage(shape.width, shape.height, shape.channels, shape.dpi, static_cast<uint32_t>(pages.size())));
  TestFolder folder;
  auto writer = TiffWriter::Create(folder.File("ours.tif"), TiffCompression::Lzw, 80);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(WritePages(*writer, pages));
  // The file is read only after Close succeeds.
  ASSERT_TRUE(writer->Close());
  EXPECT_EQ(writer->Pages(), static_cast<int>(pages.size()));

  const std::vector<Directory> ours = ReadAll(folder.File("ours.tif"));
  ASSERT_EQ(ours.size(), pages.size());
  // The reference takes each page's strip height from the file just written.
  std::vector<uint32_t> stripRows;
  for (const Directory& d : ours) stripRows.push_back(d.rowsPerStrip);
  WriteReference(folder.File("reference.tif"), pages, stripRows);
  const std::vector<Directory> reference = ReadAll(folder.File("reference.tif"));
  ASSERT_EQ(reference.size(), ours.size());

  for (std::size_t i = 0; i < ours.size(); ++i) {
    const Directory& a = ours[i];
    const Directory& b = reference[i];
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(a.width, pages[i].info.width);
    EXPECT_EQ(a.height, pages[i].info.height);
    EXPECT_EQ(a.rowsPerStrip, b.rowsPerStrip);
    EXPECT_EQ(a.bits, b.bits);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.photometric, b.photometric);
    // Both files are written with LZW, so the writer's tag is checked against that directly.
    EXPECT_EQ(a.compression, COMPRESSION_LZW);
    EXPECT_EQ(a.planar, b.planar);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_FLOAT_EQ(a.xRes, b.xRes);
    EXPECT_FLOAT_EQ(a.yRes, b.yRes);
    // Identical compressed strips mean the writer's strip boundaries and LZW output match
    // libtiff's byte for byte.
    EXPECT_TRUE(a.rawStrips == b.rawStrips) << "compressed strips differ";
    EXPECT_TRUE(a.pixels == pages[i].pixels) << "pixels differ";
  }
}

// The cases mix one-channel and three-channel pages, very wide pages of few rows (100000 RGB
// pixels make 300000 bytes a row), and a tiny 31 by 5 page before a 3000-row one.
INSTANTIATE_TEST_SUITE_P(
    Pages, LzwPages,
    testing::Values(PagesCase{"rgb_grey_rgb", {{1000, 700, 3, 300}, {1237, 911, 1, 200}, {640, 2000, 3, 600}}},
                    PagesCase{"one_row_wide_pages", {{100000, 40, 3, 300}, {90001, 17, 1, 300}}},
                    PagesCase{"one_strip_then_many", {{31, 5, 1, 72}, {800, 3000, 1, 150}}}));

// rowsWritten counts rows given to a 700-row page: 0 gives none, 699 stops one short.
struct BrokenCase {
  TiffCompression compression;
  uint32_t rowsWritten;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << static_cast<int>(c.compression) << " after " << c.rowsWritten << " rows";
}

class BrokenPage : public testing::TestWithParam<BrokenCase> {};

// A page that ends short fails, the file reports the failure, and nothing hangs on strips still
// being compressed.
TEST_P(BrokenPage, EndsShortAndTheFileFails) {
  const BrokenCase& c = GetParam();
  TestFolder folder;
  const Page page = MakePage(1000, 700, 3, 300, 8);
  auto writer = TiffWriter::Create(folder.File("out.tif"), c.compression, 80);
  ASSERT_TRUE(writer);
  // A complete first page comes before the broken one, so it must still be counted afterwards.
  ASSERT_TRUE(WritePages(*writer, {page}));
  ASSERT_TRUE(writer->BeginPage(page.info));
  for (uint32_t y = 0; y < c.rowsWritten; ++y) ASSERT_TRUE(writer->WriteRow(&page.pixels[y * page.info.RowBytes()]));
  EXPECT_FALSE(writer->EndPage());
  EXPECT_FALSE(writer->Close());
  // The finished first page still counts after the second one fails.
  EXPECT_EQ(writer->Pages(), 1);
}

TEST_P(BrokenPage, LeftOpenAtCloseFails) {
  const BrokenCase& c = GetParam();
  TestFolder folder;
  const Page page = MakePage(1000, 700, 3, 300, 9);
  auto writer = TiffWriter::Create(folder.File("out.tif"), c.compression, 80);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->BeginPage(page.info));
  for (uint32_t y = 0; y < c.rowsWritten; ++y) ASSERT_TRUE(writer->WriteRow(&page.pixels[y * page.info.RowBytes()]));
  EXPECT_FALSE(writer->Close());
  // No page was ever ended, so none counts.
  EXPECT_EQ(writer->Pages(), 0);
}

INSTANTIATE_TEST_SUITE_P(Compressions, BrokenPage,
                         testing::Values(BrokenCase{TiffCompression::Lzw, 0}, BrokenCase{TiffCompression::Lzw, 699},
                                         BrokenCase{TiffCompression::Lzw, 500}, BrokenCase{TiffCompression::None, 500},
                                         BrokenCase{TiffCompression::Jpeg, 500}));

}  // namespace
