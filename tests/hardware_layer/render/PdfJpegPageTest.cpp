// PDF pages that are one JPEG over the whole page are read as that JPEG; every other page is
// rendered, and a page whose image is damaged or too large is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ImageFiles.h"
#include "imaging/ImageReader.h"
#include "imaging/PageRenderer.h"
#include "imaging/PdfRowReader.h"

using namespace fenrowe;
namespace fs = std::filesystem;

namespace {
// The JPEG is 90 x 60 pixels at 150 dpi: a page of 43.2 x 28.8 points.
constexpr int kWidth = 90, kHeight = 60, kDpi = 150;
// Rendered pages come out at twice the JPEG's 150 dpi. A page that is not read as its JPEG
// therefore shows itself by its 180 x 120 size and a dpi of 300.
constexpr int kRenderDpi = 300;  // what poppler renders at: 180 x 120 pixels

// Each test gets its own temporary folder holding page.jpg. mkdtemp fills in the XXXXXX of the
// writable pattern, and TearDown removes the folder with every file written into it.
class PdfJpegPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fenrowe-pdfjpeg-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    // Marks in three corners, so that a turned or mirrored image shows.
    WriteJpeg(Path("page.jpg"), kWidth, kHeight, 200, kDpi,
              {{0, 0, 16, 200, 20, 20}, {70, 0, 16, 20, 200, 20}, {0, 44, 16, 20, 20, 200}});
  }
  void TearDown() override { fs::remove_all(m_folder); }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  std::string m_folder;
};

// Builds a page that declares the image at the JPEG's own 90 x 60 pixels. Cases pass the media box
// and content, then change any other field afterwards.
JpegPdfPage Page(const std::string& mediaBox, const std::string& content) {
  JpegPdfPage page;
  page.mediaBox = mediaBox;
  page.content = content;
  page.width = kWidth;
  page.height = kHeight;
  return page;
}

// The page scanned in colour at 100 dpi as the batch does it: a first pass, then the rows from
// the source read again.
std::vector<std::uint8_t> Scan(const std::string& path) {
  std::string error;
  auto source = ImageReader::Open(path, 0, kRenderDpi, error);
  EXPECT_NE(source, nullptr) << error;
  if (!source) return {};
  ScanOptions options;
  // These bounds cover the whole page, 0.6 x 0.4 inches, so at 100 dpi the result is 60 x 40
  // pixels of three bytes.
  options.x2 = 0.6, options.y2 = 0.4;
  options.resolution = 100;
  options.mode = kScanModeColor;
  PageRenderer renderer(source->Size(), options, true);
  std::atomic<bool> stop{false};
  EXPECT_TRUE(renderer.FirstPass(*source, stop, error)) << error;
  // When the reader cannot rewind, the file is opened afresh so that the rows start again from the
  // top.
  if (renderer.NeedsSecondPass() && !source->Rewind()) source = ImageReader::Open(path, 0, kRenderDpi, error);
  renderer.BeginRows(source.get());
  const PageFormat format = renderer.Format();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(format.width) * format.height * 3);
  for (int y = 0; y < format.height; ++y) {
    EXPECT_TRUE(renderer.NextRow(pixels.data() + static_cast<std::size_t>(y) * format.width * 3, error)) << error;
  }
  return pixels;
}

// Reads exactly Size().height rows of three bytes per pixel and expects each read to succeed.
std::vector<std::uint8_t> AllRows(RowReader& reader) {
  const std::size_t rowBytes = static_cast<std::size_t>(reader.Size().width) * 3;
  std::vector<std::uint8_t> pixels(rowBytes * reader.Size().height);
  for (int y = 0; y < reader.Size().height; ++y) EXPECT_TRUE(reader.ReadRow(pixels.data() + y * rowBytes));
  return pixels;
}
}  // namespace

// Each PDF variant must read as the JPEG itself: the same size and 150 dpi, identical rows,
// nothing past the last row, identical rows after a rewind, and the same scan.
TEST_F(PdfJpegPageTest, OneJpegOverTheWholePageGivesTheJpegPagesPixels) {
  struct Case {
    const char* what;
    JpegPdfPage page;
  };
  auto iccBased = Page("[0 0 43.2 28.8]", "q 43.2 0 0 28.8 0 0 cm /Im0 Do Q");
  iccBased.colourSpace = "[/ICCBased 7 0 R]";
  auto filterArray = Page("[0 0 43.2 28.8]", "43.2 0 0 28.8 0 0 cm /Im0 Do");
  filterArray.imageKeys = "/Filter [/DCTDecode]";
  // The image spans 10 to 53.2 across and 20 to 48.8 up, which is exactly the crop box inside an
  // 80 x 60 media box.
  auto cropped = Page("[0 0 80 60]", "q 43.2 0 0 28.8 10 20 cm /Im0 Do Q");
  cropped.pageKeys = "/CropBox [10 20 53.2 48.8]";
  // The content turns the image a quarter turn inside a portrait media box. The page's /Rotate 90
  // turns it back, so the shown page is the upright 43.2 x 28.8 picture.
  auto turned90 = Page("[0 0 28.8 43.2]", "q 0 43.2 -28.8 0 28.8 0 cm /Im0 Do Q");
  turned90.pageKeys = "/Rotate 90";
  auto turned180 = Page("[0 0 43.2 28.8]", "q -43.2 0 0 -28.8 43.2 28.8 cm /Im0 Do Q");
  turned180.pageKeys = "/Rotate 180";
  auto turned270 = Page("[0 0 28.8 43.2]", "q 0 -43.2 28.8 0 0 43.2 cm /Im0 Do Q");
  turned270.pageKeys = "/Rotate -90";
  // In the two-step case, 2 times 21.6 x 14.4 gives the same 43.2 x 28.8 points.
  const Case cases[] = {
      {"as image converters write it", Page("[0 0 43.2 28.8]", "q\n43.2 0 0 28.8 0 0 cm\n/Im0 Do\nQ\n")},
      {"scaled in two steps", Page("[0 0 43.2 28.8]", "q 2 0 0 2 0 0 cm q 21.6 0 0 14.4 0 0 cm /Im0 Do Q Q")},
      {"an ICC profile's colours", iccBased},
      {"its filter in an array", filterArray},
      {"a crop box within the media box", cropped},
      {"a page turned by 90 degrees over a turned image", turned90},
      {"a page turned by 180 degrees", turned180},
      {"a page turned by 270 degrees", turned270},
  };
  // The reference is the JPEG scanned as a file in its own right.
  const std::vector<std::uint8_t> expected = Scan(Path("page.jpg"));
  std::string error;
  auto jpeg = ImageReader::Open(Path("page.jpg"), 0, kRenderDpi, error);
  ASSERT_NE(jpeg, nullptr) << error;
  const std::vector<std::uint8_t> jpegRows = AllRows(*jpeg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("page.pdf");
    WriteJpegPdf(path, Path("page.jpg"), c.page);
    auto reader = ImageReader::Open(path, 0, kRenderDpi, error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_EQ(reader->Size().width, kWidth);
    ASSERT_EQ(reader->Size().height, kHeight);
    EXPECT_NEAR(reader->Size().dpiX, kDpi, 1e-6);
    EXPECT_NEAR(reader->Size().dpiY, kDpi, 1e-6);
    EXPECT_TRUE(AllRows(*reader) == jpegRows);
    // A read past the last row must fail rather than repeat a row or invent one.
    EXPECT_FALSE(reader->ReadRow(std::vector<std::uint8_t>(kWidth * 3).data()));
    ASSERT_TRUE(reader->Rewind());
    EXPECT_TRUE(AllRows(*reader) == jpegRows);
    EXPECT_TRUE(Scan(path) == expected);
    // What poppler draws of the page at the image's resolution is the same picture.
    auto rendered = PdfRowReader::Open(path, 0, kDpi, error);
    ASSERT_NE(rendered, nullptr) << error;
    ASSERT_EQ(rendered->Size().width, kWidth);
    ASSERT_EQ(rendered->Size().height, kHeight);
    const std::vector<std::uint8_t> drawn = AllRows(*rendered);
    // poppler smooths the marks' edges a little; a turned or mirrored picture differs by far more.
    long long difference = 0;
    // The uint8_t operands promote to int, so a difference can go negative before std::abs. The
    // check below wants a mean below 5 per byte.
    for (std::size_t i = 0; i < drawn.size(); ++i) difference += std::abs(drawn[i] - jpegRows[i]);
    EXPECT_LT(static_cast<double>(difference) / static_cast<double>(drawn.size()), 5.0);
  }
}

// Every page here breaks one condition of a single upright JPEG over the whole page, so each must
// be rendered, as its 300 dpi and doubled size show.
TEST_F(PdfJpegPageTest, PagesThatAreNotOneUprightJpegAreRendered) {
  struct Case {
    const char* what;
    JpegPdfPage page;
  };
  auto sideways = Page("[0 0 28.8 43.2]", "q 28.8 0 0 43.2 0 0 cm /Im0 Do Q");
  sideways.pageKeys = "/Rotate 90";
  auto inverted = Page("[0 0 43.2 28.8]", "q 43.2 0 0 28.8 0 0 cm /Im0 Do Q");
  // The /Decode array inverts each of the three channels.
  inverted.imageKeys = "/Decode [1 0 1 0 1 0]";
  auto annotated = Page("[0 0 43.2 28.8]", "q 43.2 0 0 28.8 0 0 cm /Im0 Do Q");
  annotated.pageKeys = "/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>]";
  const Case cases[] = {
      {"text over the image", Page("[0 0 43.2 28.8]", "q 43.2 0 0 28.8 0 0 cm /Im0 Do Q BT /F1 12 Tf 2 2 Td (Hi) Tj ET")},
      {"two images", Page("[0 0 43.2 28.8]", "q 43.2 0 0 28.8 0 0 cm /Im0 Do Q q 10 0 0 10 0 0 cm /Im1 Do Q")},
      {"an image over half the page", Page("[0 0 43.2 28.8]", "q 21.6 0 0 28.8 0 0 cm /Im0 Do Q")},
      {"a mirrored image", Page("[0 0 43.2 28.8]", "q -43.2 0 0 28.8 43.2 0 cm /Im0 Do Q")},
      {"a sideways image on a turned page", sideways},
      {"an image drawn with a clip", Page("[0 0 43.2 28.8]", "0 0 10 10 re W n 43.2 0 0 28.8 0 0 cm /Im0 Do")},
      {"inverted colours", inverted},
      {"an annotation", annotated},
      {"a state left saved", Page("[0 0 43.2 28.8]", "q 43.2 0 0 28.8 0 0 cm /Im0 Do")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("page.pdf");
    WriteJpegPdf(path, Path("page.jpg"), c.page);
    std::string error;
    auto reader = ImageReader::Open(path, 0, kRenderDpi, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Size().dpiX, kRenderDpi);
    EXPECT_EQ(reader->Size().width, 2 * kWidth);
    EXPECT_EQ(reader->Size().height, 2 * kHeight);
  }
}

TEST_F(PdfJpegPageTest, AJpegPageWhoseImageIsDamagedOrHugeIsRefused) {
  // The temporary stream writes the text and closes the file before the next line runs.
  std::ofstream(Path("garbage.jpg")) << "this is not a JPEG file at all";
  // This JPEG is 180 x 60 pixels, while the page declares 90 x 60.
  WriteJpeg(Path("wide.jpg"), 2 * kWidth, kHeight, 100, kDpi);
  struct Case {
    const char* what;
    const char* jpeg;
    int width, height;
  };
  const Case cases[] = {
      {"an image declared as 100000 x 100000", "page.jpg", 100000, 100000},
      {"a stream that is no JPEG", "garbage.jpg", kWidth, kHeight},
      {"a JPEG of another size than declared", "wide.jpg", kWidth, kHeight},
  };
  // Each case must fail to open, with an error that names the page of the PDF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JpegPdfPage page = Page("[0 0 43.2 28.8]", "q 43.2 0 0 28.8 0 0 cm /Im0 Do Q");
    page.width = c.width;
    page.height = c.height;
    WriteJpegPdf(Path("page.pdf"), Path(c.jpeg), page);
    std::string error;
    EXPECT_EQ(ImageReader::Open(Path("page.pdf"), 0, kRenderDpi, error), nullptr);
    EXPECT_NE(error.find("page 1 of PDF"), std::string::npos) << error;
  }
}
