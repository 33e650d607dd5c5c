/*
 * Tests of the image module: reading PNG, BMP, TIFF and JPEG pages as rows of 8-bit grey or RGB
 * pixels, writing JPEG files and multi-page TIFFs from such pages, and how the writers fail.
 * DecodeAll reads a whole file through OpenImageReader. MaxDifference and MeanDifference compare
 * two pixel buffers. Parameterised suites compare each fixture with a lossless reference PNG. The
 * full-disk tests write to a small mounted file system that has been filled first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "output/image/ImageConvert.h"
#include "output/image/ImageReader.h"
#include "output/image/JpegReader.h"
#include "output/image/JpegWriter.h"
#include "SmallFileSystem.h"
#include "TestFolder.h"
#include "output/image/TiffWriter.h"

namespace {

struct Decoded {
  ImageInfo info;
  std::vector<uint8_t> pixels;
};

// Reads every row into one buffer of RowBytes × height bytes, then checks that a further read
// fails.
Decoded DecodeAll(const std::string& path) {
  Decoded out;
  auto reader = OpenImageReader(path);
  // A file that cannot be opened records a failure and returns an empty result, so the caller's
  // comparisons fail instead of reading a null reader.
  if (!reader) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  out.info = reader->Info();
  out.pixels.resize(out.info.RowBytes() * out.info.height);
  for (uint32_t y = 0; y < out.info.height; ++y)
    EXPECT_TRUE(reader->ReadRow(&out.pixels[out.info.RowBytes() * y])) << path << " row " << y;
  std::vector<uint8_t> extra(out.info.RowBytes());
  // Makes sure a reader reports the end instead of returning the last row again.
  EXPECT_FALSE(reader->ReadRow(extra.data())) << "a row past the last one in " << path;
  return out;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // 256 is above the largest possible byte difference of 255, so buffers of different sizes never
  // pass a tolerance.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Empty buffers also give 256, so two reads that both failed cannot pass as equal.
  if (a.size() != b.size() || a.empty()) return 256;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / a.size();
}

// Each case gives a fixture, its lossless reference, the expected channel count and the expected
// resolution (0 for the bilevel fixtures).
struct LosslessCase {
  const char* file;
  const char* reference;
  int channels;
  double dpi;
};

// Names the case in test listings (the default prints the raw bytes, pointers included).
void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.file; }

class LosslessReading : public testing::TestWithParam<LosslessCase> {};

// Every lossless encoding of the same picture must decode to the same pixels, whatever
// reading path the file takes (scanline, RGBA bands, palette, bit unpacking, 16-bit cut).
TEST_P(LosslessReading, DecodesToTheReferencePixels) {
  const LosslessCase& c = GetParam();
  const Decoded image = DecodeAll(Fixture(c.file));
  const Decoded reference = DecodeAll(Fixture(c.reference));
  // All fixtures are the same 37 × 23 picture.
  EXPECT_EQ(image.info.width, 37u);
  EXPECT_EQ(image.info.height, 23u);
  EXPECT_EQ(image.info.channels, c.channels);
  EXPECT_NEAR(image.info.xDpi, c.dpi, 0.1);
  EXPECT_NEAR(image.info.yDpi, c.dpi, 0.1);
  // Lossless encodings must match the reference exactly, byte for byte.
  EXPECT_EQ(MaxDifference(image.pixels, reference.pixels), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessReading,
    testing::Values(LosslessCase{"palette.png", "rgb.png", 3, 150}, LosslessCase{"rgb24.bmp", "rgb.png", 3, 150},
                    LosslessCase{"palette.bmp", "rgb.png", 3, 150}, LosslessCase{"rgb-lzw.tif", "rgb.png", 3, 150},
                    LosslessCase{"rgb-tiled.tif", "rgb.png", 3, 150}, LosslessCase{"rgb16.tif", "rgb.png", 3, 150},
                    LosslessCase{"palette.tif", "rgb.png", 3, 150}, LosslessCase{"grey.bmp", "grey.png", 1, 150},
                    LosslessCase{"grey.tif", "grey.png", 1, 150}, LosslessCase{"bilevel.bmp", "bilevel.png", 1, 0},
                    LosslessCase{"bilevel-g4.tif", "bilevel.png", 1, 0},
                    LosslessCase{"bilevel-minisblack.tif", "bilevel.png", 1, 0}));

TEST(ImageReading, TransparencyIsLaidOverWhite) {
  const Decoded half = DecodeAll(Fixture("rgba.png"));
  const Decoded opaque = DecodeAll(Fixture("rgb.png"));
  ASSERT_EQ(half.pixels.size(), opaque.pixels.size());
  // Each value must be about halfway between the opaque value and white: for example 100 becomes
  // (100 + 255) / 2 = 177, within 2.
  for (std::size_t i = 0; i < half.pixels.size(); ++i) EXPECT_NEAR(half.pixels[i], (opaque.pixels[i] + 255) / 2, 2);
}

// storedComponents is the count in the file; channels is what the reader delivers, so a
// 4-component CMYK file is read as 3-channel RGB.
struct JpegCase {
  const char* file;
  int storedComponents;
  int channels;
  double dpi;
  const char* reference;
  double meanTolerance;
};

// Names the case in test listings (the default prints the raw bytes, pointers included).
void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.file; }

class JpegReading : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegReading, GivesGreyOrRgbCloseToTheOriginal) {
  const JpegCase& c = GetParam();
  auto jpeg = JpegReader::Open(Fixture(c.file));
  ASSERT_TRUE(jpeg);
  // The stored count is checked on JpegReader directly, because DecodeAll sees only the converted
  // channels.
  EXPECT_EQ(jpeg->StoredComponents(), c.storedComponents);
  const Decoded image = DecodeAll(Fixture(c.file));
  EXPECT_EQ(image.info.channels, c.channels);
  EXPECT_NEAR(image.info.xDpi, c.dpi, 0.1);
  EXPECT_LT(MeanDifference(image.pixels, DecodeAll(Fixture(c.reference)).pixels), c.meanTolerance);
}

// The CMYK case expects 59 × 2.54 ≈ 149.9 dpi, a per-centimetre resolution given in inches. The
// mean tolerances allow for JPEG loss, most of all for CMYK.
INSTANTIATE_TEST_SUITE_P(Colours, JpegReading,
                         testing::Values(JpegCase{"rgb.jpg", 3, 3, 200, "rgb.png", 6},
                                         JpegCase{"grey.jpg", 1, 1, 300, "grey.png", 4},
                                         JpegCase{"cmyk.jpg", 4, 3, 59 * 2.54, "rgb.png", 12}));

TEST(ImageReading, FindsTheFormatFromTheContentNotTheName) {
  TestFolder folder;
  // A PNG saved under a .jpg name.
  const std::string disguised = CopyFixture("rgb.png", folder.Path(), "page.jpg");
  // The format comes from the file's bytes, and the file decodes the same as the original PNG.
  EXPECT_EQ(DetectImageFormat(disguised), ImageFormat::Png);
  EXPECT_EQ(DecodeAll(disguised).pixels, DecodeAll(Fixture("rgb.png")).pixels);
}

TEST(ImageReading, RefusesFilesThatAreNoReadableImage) {
  TestFolder folder;
  // Not an image, a truncated JPEG and a missing file: each makes OpenImageReader return nothing.
  for (const std::string& path : {Fixture("not-an-image.jpg"), Fixture("truncated.jpg"), folder.File("missing.png")})
    EXPECT_FALSE(OpenImageReader(path)) << path;
}

TEST(JpegWriting, KeepsPixelsResolutionAndQuality) {
  TestFolder folder;
  const Decoded source = DecodeAll(Fixture("rgb.png"));
  ASSERT_EQ(ConvertPageToJpegFile(Fixture("rgb.png"), folder.File("fine.jpg"), 100), PageFile::Written);
  // The same page at quality 25 must give a smaller file than at 100.
  ASSERT_EQ(ConvertPageToJpegFile(Fixture("rgb.png"), folder.File("coarse.jpg"), 25), PageFile::Written);
  const Decoded fine = DecodeAll(folder.File("fine.jpg"));
  EXPECT_EQ(fine.info.channels, 3);
  EXPECT_NEAR(fine.info.xDpi, 150, 0.5);
  EXPECT_LT(MeanDifference(fine.pixels, source.pixels), 12);  // chroma is subsampled
  EXPECT_LT(std::filesystem::file_size(folder.File("coarse.jpg")), std::filesystem::file_size(folder.File("fine.jpg")));

  ASSERT_EQ(ConvertPageToJpegFile(Fixture("grey.tif"), folder.File("grey.jpg"), 90), PageFile::Written);
  // A grey source stays one channel in the JPEG.
  EXPECT_EQ(DecodeAll(folder.File("grey.jpg")).info.channels, 1);
}

TEST(JpegWriting, LeavesNoFileForAPageItCannotRead) {
  TestFolder folder;
  EXPECT_EQ(ConvertPageToJpegFile(Fixture("not-an-image.jpg"), folder.File("out.jpg"), 80), PageFile::Unreadable);
  // A page that cannot be read must leave no partial file at the target.
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.jpg")));
}

TEST(JpegWriting, FinishesOnlyAfterEveryRow) {
  TestFolder folder;
  std::FILE* file = std::fopen(folder.File("one.jpg").c_str(), "wb");
  ASSERT_TRUE(file);
  FileSink sink(file);
  ImageInfo info;
  info.width = 4;
  info.height = 1;
  info.channels = 1;
  auto writer = JpegWriter::Start(sink, info, 80);
  ASSERT_TRUE(writer);
  const uint8_t row[4] = {0, 80, 160, 240};
  // A writer that has not received all of its height rows must refuse to finish.
  EXPECT_FALSE(writer->Finish()) << "finished without its row";
  // A fresh writer on the same sink then gets its single row and finishes.
  writer = JpegWriter::Start(sink, info, 80);
  ASSERT_TRUE(writer->WriteRow(row));
  EXPECT_TRUE(writer->Finish());
  std::fclose(file);
}

// meanDifference is the allowed mean error: 0 for uncompressed and LZW, more for JPEG.
struct TiffCase {
  TiffCompression compression;
  const char* page;
  double meanDifference;
};

// Names the case in test listings (the default prints the raw bytes, pointers included).
void PrintTo(const TiffCase& c, std::ostream* os) { *os << static_cast<int>(c.compression) << " " << c.page; }

class TiffWriting : public testing::TestWithParam<TiffCase> {};

TEST_P(TiffWriting, WritesEveryPageReadableWithItsCompression) {
  const TiffCase& c = GetParam();
  TestFolder folder;
  const std::string path = folder.File("out.tif");
  auto tiff = TiffWriter::Create(path, c.compression, 90);
  ASSERT_TRUE(tiff);
  // Three appends of the same page must give three pages.
  for (int page = 0; page < 3; ++page) ASSERT_EQ(AppendPageToTiff(*tiff, Fixture(c.page)), PageCopy::Complete);
  EXPECT_EQ(tiff->Pages(), 3);
  ASSERT_TRUE(tiff->Close());

  // The written file is checked with libtiff itself, apart from the module's own reader.
  TIFF* check = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(check);
  EXPECT_EQ(TIFFNumberOfDirectories(check), 3);
  uint16_t compression = 0;
  TIFFGetField(check, TIFFTAG_COMPRESSION, &compression);
  // The enum's values are compared with the TIFF compression tag, so each must equal libtiff's
  // code for that compression.
  EXPECT_EQ(compression, static_cast<int>(c.compression));
  TIFFClose(check);

  const Decoded written = DecodeAll(path);
  const Decoded original = DecodeAll(Fixture(c.page));
  EXPECT_EQ(written.info.channels, original.info.channels);
  EXPECT_NEAR(written.info.xDpi, original.info.xDpi, 0.1);
  EXPECT_LE(MeanDifference(written.pixels, original.pixels), c.meanDifference);
}

INSTANTIATE_TEST_SUITE_P(Compressions, TiffWriting,
                         testing::Values(TiffCase{TiffCompression::None, "rgb.png", 0},
                                         TiffCase{TiffCompression::Lzw, "rgb.png", 0},
                                         TiffCase{TiffCompression::Lzw, "grey.png", 0},
                                         TiffCase{TiffCompression::Jpeg, "rgb.png", 12},
                                         TiffCase{TiffCompression::Jpeg, "grey.png", 4}));

// samples is the samples per pixel expected in the written TIFF.
struct ColourModelCase {
  const char* name;
  bool lastPixelRed;  // a colour page that is grey up to its very last pixel
  uint16_t samples;
};

void PrintTo(const ColourModelCase& c, std::ostream* os) { *os << c.name; }

class TiffColourModel : public testing::TestWithParam<ColourModelCase> {};

// The source is an uncompressed RGB TIFF, so that its pixels are exactly what the test wrote.
TEST_P(TiffColourModel, WritesAGreyColourPageAsOneSampleAPixel) {
  const ColourModelCase& c = GetParam();
  TestFolder folder;
  const std::string source = folder.File("page.tif");
  ImageInfo info;
  info.width = 40;
  info.height = 30;
  info.channels = 3;
  std::vector<uint8_t> pixels(info.RowBytes() * info.height);
  // All three values of a pixel share i / 3, so every pixel is grey. Pixel 2, for example, is 14,
  // 14, 14, and values wrap through the uint8 cast.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i / 3) * 7);
  // Only the very last pixel is red, so the writer must look at every pixel before writing a page
  // as grey.
  if (c.lastPixelRed) std::copy_n("\xff\x00\x00", 3, pixels.end() - 3);
  auto page = TiffWriter::Create(source, TiffCompression::None, 90);
  ASSERT_TRUE(page && page->BeginPage(info));
  for (uint32_t y = 0; y < info.height; ++y) ASSERT_TRUE(page->WriteRow(&pixels[info.RowBytes() * y]));
  ASSERT_TRUE(page->EndPage() && page->Close());

  const std::string path = folder.File("out.tif");
  auto tiff = TiffWriter::Create(path, TiffCompression::Lzw, 90);
  ASSERT_TRUE(tiff);
  // The uncompressed source is appended to an LZW file, where grey pages are expected to become
  // one sample per pixel.
  ASSERT_EQ(AppendPageToTiff(*tiff, source), PageCopy::Complete);
  ASSERT_TRUE(tiff->Close());
  TIFF* check = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(check);
  uint16_t samples = 0;
  TIFFGetField(check, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFClose(check);
  EXPECT_EQ(samples, c.samples);

  const Decoded written = DecodeAll(path);
  std::vector<uint8_t> expected = pixels;
  if (c.samples == 1) {
    expected.clear();
    // For a grey result the expected buffer keeps the first value of each triple, which is the
    // same as the other two.
    for (std::size_t i = 0; i < pixels.size(); i += 3) expected.push_back(pixels[i]);
  }
  EXPECT_EQ(written.pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(, TiffColourModel,
                         testing::Values(ColourModelCase{"grey", false, 1}, ColourModelCase{"colour", true, 3}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(TiffWriting, LeavesOutAPageThatCannotBeRead) {
  TestFolder folder;
  auto tiff = TiffWriter::Create(folder.File("out.tif"), TiffCompression::Lzw, 80);
  ASSERT_TRUE(tiff);
  // The unreadable page is not counted, and it does not stop the next page from being added.
  EXPECT_EQ(AppendPageToTiff(*tiff, Fixture("truncated.jpg")), PageCopy::Unreadable);
  EXPECT_EQ(AppendPageToTiff(*tiff, Fixture("rgb.png")), PageCopy::Complete);
  EXPECT_TRUE(tiff->Close());
  // Only the readable page is in the file.
  EXPECT_EQ(tiff->Pages(), 1);
}

TEST(TiffWriting, CannotCreateAFileInAMissingFolder) {
  TestFolder folder;
  // Create returns nothing when the folder does not exist.
  EXPECT_FALSE(TiffWriter::Create(folder.File("missing/out.tif"), TiffCompression::None, 80));
}

enum class Writer { kTiff, kJpeg };

struct FullDiskCase {
  const char* name;
  Writer writer;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

// The old file at the target stays whole and no part of the new one is left under any name.
TEST_P(FullDisk, FailsWithTheDisksErrorAndLeavesTheOldFile) {
  SmallFileSystem small(64, 16);
  REQUIRE_MOUNTED(small);
  const std::string target = small.File("out");
  { std::ofstream(target) << "old"; }
  small.FillDisk();
  int error = 0;
  if (GetParam().writer == Writer::kTiff) {
    // libtiff may fail at the header already, or only once the page is written.
    auto tiff = TiffWriter::Create(target, TiffCompression::None, 80);
    // errno is taken at once, before another call can change it.
    error = errno;
    if (tiff) {
      AppendPageToTiff(*tiff, Fixture("rgb.png"));
      EXPECT_FALSE(tiff->Close());
      // Once a writer exists, the error comes from the writer after Close has failed.
      error = tiff->Error();
    }
  } else {
    // The JPEG path reports its error through the last argument.
    EXPECT_EQ(ConvertPageToJpegFile(Fixture("rgb.png"), target, 90, ReplacingFile::Existing::kReplace, &error),
              PageFile::NotWritten);
  }
  EXPECT_EQ(error, ENOSPC);
  // The old file must stay whole after the failed write.
  EXPECT_EQ(ReadWholeFile(target), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(small.Folder()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Only the file that fills the disk and the old target may remain; no partial or temporary file
  // under any other name.
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "out"}));
}

INSTANTIATE_TEST_SUITE_P(, FullDisk,
                         testing::Values(FullDiskCase{"tiff", Writer::kTiff}, FullDiskCase{"jpeg", Writer::kJpeg}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(TiffWriting, KeepingExistingFilesFailsOnATakenNameAndReplacesOnlyWhenAsked) {
  TestFolder folder;
  const std::string outside = folder.File("outside.txt");
  { std::ofstream(outside) << "keep"; }
  const std::string link = folder.File("out.tif");
  // The target name is a symlink to outside.txt, so the name is taken.
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  for (const auto existing : {ReplacingFile::Existing::kKeep, ReplacingFile::Existing::kReplace}) {
    auto tiff = TiffWriter::Create(link, TiffCompression::Lzw, 80, existing);
    ASSERT_TRUE(tiff);
    ASSERT_EQ(AppendPageToTiff(*tiff, Fixture("rgb.png")), PageCopy::Complete);
    // With kKeep, Close fails because the name is taken; with kReplace it succeeds. In both cases
    // the file the link points to keeps its contents.
    EXPECT_EQ(tiff->Close(), existing == ReplacingFile::Existing::kReplace);
    EXPECT_EQ(ReadWholeFile(outside), "keep");
  }
  // Replacing swaps the link itself for a regular file holding the written TIFF.
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(DecodeAll(link).info.width, 37u);
  // Two entries, outside.txt and out.tif, show that no temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            2);
}

}  // namespace
