/*
 * Drives the installed PDF converter library through the three functions it exports by name, then
 * checks the PDFs it writes from outside: with the pdfinfo, pdfimages and qpdf tools run as shell
 * commands, and with the qpdf library read object by object. Converter loads the library for each
 * test, and Make is the one order of calls used: clear the list, add each page, convert. The tests
 * cover JPEG pages embedded byte for byte, page sizes taken from resolution, clearing the list,
 * UTF-8 paths, failures that leave the output path as it was, replacement on success, and a disk
 * that fills up during the write.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "output/image/ImageReader.h"
#include "output/image/JpegWriter.h"
#include "SmallFileSystem.h"
#include "TestFolder.h"

namespace {

using ClearFn = int (*)(int);
using AddFn = int (*)(const char*);
using ConvertFn = int (*)(const char*, int);

// The converter as the program meets it: the installed library, bound by name.
class Converter {
 public:
  // Binds by the exported symbol names; RTLD_NOW resolves every symbol at load, so a library that
  // cannot be completed fails here, and RTLD_LOCAL keeps its symbols out of lookups by other
  // libraries.
  Converter() {
    const std::string path = std::string(QUILLON_DIST_DIR) + "/ReRuvevur2.so";
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // When the load fails, all three pointers stay null; Loaded reports this and SetUp turns it
    // into a failed test.
    if (!m_handle) return;
    Clear = reinterpret_cast<ClearFn>(dlsym(m_handle, "ClearConvert"));
    Add = reinterpret_cast<AddFn>(dlsym(m_handle, "AddFileToPDFList"));
    Convert = reinterpret_cast<ConvertFn>(dlsym(m_handle, "ConvertToPDF"));
  }
  ~Converter() {
    // Only a handle that was opened is closed; the function pointers cannot be used after this.
    if (m_handle) dlclose(m_handle);
  }
  // Checks the pointers, not the handle: a library that lacks any one of the three symbols counts
  // as not loaded.
  bool Loaded() const { return Clear && Add && Convert; }

  // Clear(1) comes first so each call starts from an empty page list; without it, pages from the
  // previous Make would stay in the list, which ClearingStartsANewPageList would catch. Returns
  // the converter's result, which is 0 on success in every test here.
  int Make(const std::vector<std::string>& pages, const std::string& output, int quality = 80) {
    Clear(1);
    for (const auto& page : pages) Add(page.c_str());
    return Convert(output.c_str(), quality);
  }

  // Public so a test can call one step alone, as FailsWithoutTouchingTheOutputPath does with
  // Convert(nullptr, 80).
  ClearFn Clear = nullptr;
  AddFn Add = nullptr;
  ConvertFn Convert = nullptr;

 private:
  void* m_handle = nullptr;
};

// Runs a command of fixed words and test-made paths; returns its output and exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string output;
  // Standard error is joined to the output so a failing tool's message shows in the assertion
  // text.
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  // -1 marks a command that could not be started; a command that fails on its own comes back as a
  // non-zero status from pclose.
  if (!pipe) return {"", -1};
  std::array<char, 4096> chunk{};
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
  // pclose waits for the command and returns its wait status, which is 0 only when the command
  // exited with 0.
  return {output, ::pclose(pipe)};
}

// Single quotes keep the spaces and non-ASCII bytes of test paths together as one shell word.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A JPEG file of noise, larger than a megabyte: more than one piece for any copy buffer.
void WriteNoisyJpeg(const std::string& path) {
  // 1200 x 1000 pixels of 3 channels is 3,600,000 bytes of pixels; noise at quality 100 compresses
  // poorly, so the file passes the caller's 2 MiB check.
  ImageInfo info;
  info.width = 1200;
  info.height = 1000;
  info.channels = 3;
  info.xDpi = info.yDpi = 100;
  // The deleter closes the file on every return, including the early returns of failed ASSERTs.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  ASSERT_TRUE(file);
  FileSink sink(file.get());
  auto writer = JpegWriter::Start(sink, info, 100);
  ASSERT_TRUE(writer);
  std::vector<uint8_t> row(info.RowBytes());
  // A fixed seed, so each run writes the same file; each byte is the top 8 bits of a linear
  // congruential step, which makes the rows noise rather than flat colour.
  uint32_t state = 7;
  for (uint32_t y = 0; y < info.height; ++y) {
    for (uint8_t& value : row) value = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    ASSERT_TRUE(writer->WriteRow(row.data()));
  }
  // Finish writes the end of the JPEG; until it runs the file is incomplete.
  ASSERT_TRUE(writer->Finish());
}

// Copies exactly getSize() bytes, so zero bytes inside stream data are kept.
std::string Text(const std::shared_ptr<Buffer>& data) {
  return {reinterpret_cast<const char*>(data->getBuffer()), data->getSize()};
}

class PdfConverter : public testing::Test {
 protected:
  // A failed ASSERT in SetUp ends the test before its body runs, so no test calls through a null
  // function pointer.
  void SetUp() override { ASSERT_TRUE(converter.Loaded()) << "ReRuvevur2.so not installed in " << QUILLON_DIST_DIR; }

  // Page sizes in points as pdfinfo reports them.
  std::vector<std::pair<double, double>> PageSizes(const std::string& pdf) {
    // Pages 1 to 99 are requested so pdfinfo prints a size line for every page rather than only
    // the first.
    const auto [out, status] = RunCommand("pdfinfo -f 1 -l 99 " + Quoted(pdf));
    EXPECT_EQ(status, 0) << out;
    std::vector<std::pair<double, double>> sizes;
    // Captures width and height from lines such as "Page    1 size: 13.32 x 8.28 pts"; the number
    // of matches is the page count the tests check.
    const std::regex line(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
      sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return sizes;
  }

  void ExpectValid(const std::string& pdf) {
    // qpdf --check exits non-zero when it finds errors in the file's structure.
    const auto [out, status] = RunCommand("qpdf --check " + Quoted(pdf));
    EXPECT_EQ(status, 0) << out;
  }

  TestFolder folder;
  Converter converter;
};

TEST_F(PdfConverter, EmbedsJpegPagesByteForByteAndConvertsOthers) {
  const std::vector<std::string> pages = {Fixture("rgb.jpg"), Fixture("grey.jpg"), Fixture("cmyk.jpg"),
                                          Fixture("rgb.png")};
  const std::string pdf = folder.File("job.pdf");
  ASSERT_EQ(converter.Make(pages, pdf), 0);
  ExpectValid(pdf);

  // The listing names each image's colour space, which shows that the grey and CMYK pages kept
  // their own.
  const auto [list, listStatus] = RunCommand("pdfimages -list " + Quoted(pdf));
  ASSERT_EQ(listStatus, 0) << list;
  EXPECT_NE(list.find("gray"), std::string::npos) << list;
  EXPECT_NE(list.find("cmyk"), std::string::npos) << list;

  // With -j, pdfimages writes DCT-encoded images as img-000.jpg, img-001.jpg and so on, one for
  // each image in page order.
  ASSERT_EQ(RunCommand("pdfimages -j " + Quoted(pdf) + " " + Quoted(folder.File("img"))).second, 0);
  // The first three pages are JPEG files and must come back unchanged; equal bytes show they were
  // not decoded and re-encoded.
  for (int i = 0; i < 3; ++i) {
    const std::string extracted = folder.File("img-00" + std::to_string(i) + ".jpg");
    EXPECT_EQ(ReadWholeFile(extracted), ReadWholeFile(pages[i])) << "page " << i + 1 << " was re-encoded";
  }
  // The fourth page was a PNG, so its image was converted to JPEG; 37 is the fixture's width in
  // pixels.
  const std::string converted = folder.File("img-003.jpg");
  ASSERT_EQ(DetectImageFormat(converted), ImageFormat::Jpeg) << "the PNG page is not JPEG data";
  EXPECT_EQ(OpenImageReader(converted)->Info().width, 37u);
}

// Read back object by object: each page draws its image over the whole page, and the image of a
// JPEG page is the file's bytes, also for a file larger than one piece of the copy.
TEST_F(PdfConverter, EachPageIsItsImageFileAndOneDrawingOfIt) {
  const std::string big = folder.File("big.jpg");
  WriteNoisyJpeg(big);
  // 2u << 20 is 2,097,152 bytes, so copying this file takes several pieces of any copy buffer.
  ASSERT_GT(std::filesystem::file_size(big), 2u << 20);
  struct Page {
    std::string path;
    const char* colourSpace;
    bool inverted;
  };
  // CMYK JPEG pages are expected to carry a /Decode array; the other pages must not.
  const Page pages[] = {{Fixture("rgb.jpg"), "/DeviceRGB", false},
                        {big, "/DeviceRGB", false},
                        {Fixture("cmyk.jpg"), "/DeviceCMYK", true},
                        {Fixture("grey.jpg"), "/DeviceGray", false},
                        {Fixture("rgb.png"), "/DeviceRGB", false}};
  std::vector<std::string> paths;
  for (const Page& page : pages) paths.push_back(page.path);
  const std::string pdf = folder.File("streams.pdf");
  ASSERT_EQ(converter.Make(paths, pdf), 0);

  QPDF document;
  // With recovery off, a damaged file makes processFile throw instead of being repaired quietly,
  // so structural faults fail the test.
  document.setAttemptRecovery(false);
  document.processFile(pdf.c_str());
  const auto read = QPDFPageDocumentHelper(document).getAllPages();
  ASSERT_EQ(read.size(), std::size(pages));
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    QPDFObjectHandle page = read[i].getObjectHandle();
    // Each page's image is looked up under the single name /Im0.
    QPDFObjectHandle image = page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
    const auto info = OpenImageReader(pages[i].path)->Info();
    EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), info.width);
    EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), info.height);
    EXPECT_EQ(image.getDict().getKey("/ColorSpace").getName(), pages[i].colourSpace);
    EXPECT_EQ(image.getDict().hasKey("/Decode"), pages[i].inverted);
    EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/DCTDecode");
    // Raw stream data is the stored bytes, not decoded through /DCTDecode, so it can be compared
    // with the source file.
    const std::string data = Text(image.getRawStreamData());
    if (DetectImageFormat(pages[i].path) == ImageFormat::Jpeg) {
      EXPECT_TRUE(data == ReadWholeFile(pages[i].path)) << "the image is not the file's bytes";
    } else {
      // The stream of a page that was not JPEG is written out and read as JPEG, which shows it is
      // JPEG data of the same width.
      const std::string written = folder.File("page.jpg");
      std::ofstream(written, std::ios::binary) << data;
      EXPECT_EQ(OpenImageReader(written)->Info().width, info.width) << "not JPEG data of the page";
    }
    const auto box = page.getKey("/MediaBox").getArrayAsRectangle();
    char drawing[128];
    // The expected content stream scales the unit image square to the MediaBox's upper-right
    // corner: for rgb.jpg at 200 dpi this is "q 13.3200 0 0 8.2800 0 0 cm /Im0 Do Q", matched as
    // exact text.
    std::snprintf(drawing, sizeof drawing, "q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q", box.urx, box.ury);
    EXPECT_EQ(Text(page.getKey("/Contents").getStreamData(qpdf_dl_all)), drawing);
  }
  // Any warning during parsing fails the test, even when every page passed its checks.
  EXPECT_FALSE(document.anyWarnings());
}

TEST_F(PdfConverter, SizesEachPageFromPixelsAndResolution) {
  const std::string pdf = folder.File("sizes.pdf");
  ASSERT_EQ(converter.Make({Fixture("rgb.jpg"), Fixture("grey.jpg"), Fixture("cmyk.jpg"), Fixture("rgb.png")}, pdf), 0);
  const auto sizes = PageSizes(pdf);
  ASSERT_EQ(sizes.size(), 4u);
  // Points are pixels times 72 over dots per inch. The CMYK file states 59 pixels per centimetre,
  // which is 149.86 dots per inch, so its 37 pixels make 17.78 points.
  const double expected[4][2] = {{37 * 72.0 / 200, 23 * 72.0 / 200},
                                 {37 * 72.0 / 300, 23 * 72.0 / 300},
                                 {37 * 72.0 / (59 * 2.54), 23 * 72.0 / (59 * 2.54)},  // 59 pixels a cm
                                 {37 * 72.0 / 150, 23 * 72.0 / 150}};
  for (int i = 0; i < 4; ++i) {
    // A tolerance of 0.01 points allows for the rounding of the sizes pdfinfo prints.
    EXPECT_NEAR(sizes[i].first, expected[i][0], 0.01) << "page " << i + 1;
    EXPECT_NEAR(sizes[i].second, expected[i][1], 0.01) << "page " << i + 1;
  }
}

TEST_F(PdfConverter, ClearingStartsANewPageList) {
  const std::string first = folder.File("first.pdf");
  const std::string second = folder.File("second.pdf");
  // The second call must not carry over the first call's two pages.
  ASSERT_EQ(converter.Make({Fixture("rgb.jpg"), Fixture("grey.jpg")}, first), 0);
  ASSERT_EQ(converter.Make({Fixture("grey.jpg")}, second), 0);
  EXPECT_EQ(PageSizes(first).size(), 2u);
  EXPECT_EQ(PageSizes(second).size(), 1u);
}

TEST_F(PdfConverter, TakesPathsOutsideAsciiAsUtf8) {
  // The folder and file names hold UTF-8 bytes outside ASCII, and the converter receives them as
  // those same bytes.
  const auto inner = folder.Path() / "Scans \xC3\xA9t\xC3\xA9 \xE6\x96\x87";
  std::filesystem::create_directory(inner);
  const std::string page = CopyFixture("rgb.jpg", inner, "Seite \xC3\xBC.jpg");
  const std::string pdf = (inner / "Dokument \xC3\xA4.pdf").string();
  ASSERT_EQ(converter.Make({page}, pdf), 0);
  ExpectValid(pdf);
}

TEST_F(PdfConverter, FailsWithoutTouchingTheOutputPath) {
  const std::string existing = folder.File("existing.pdf");
  // A known good PDF sits at the output path, so each failure below can be checked against its
  // bytes.
  ASSERT_EQ(converter.Make({Fixture("grey.jpg")}, existing), 0);
  const std::string before = ReadWholeFile(existing);

  struct Failure {
    std::vector<std::string> pages;
    std::string output;
  };
  // An empty page list, a page that is not an image, a truncated JPEG, a file that does not exist,
  // and an output inside a folder that does not exist: each one must fail.
  const Failure failures[] = {
      {{}, existing},
      {{Fixture("rgb.jpg"), Fixture("not-an-image.jpg")}, existing},
      {{Fixture("rgb.jpg"), Fixture("truncated.jpg")}, existing},
      {{folder.File("missing.jpg")}, existing},
      {{Fixture("rgb.jpg")}, folder.File("no-such-folder/out.pdf")},
  };
  for (const Failure& f : failures) EXPECT_NE(converter.Make(f.pages, f.output), 0) << f.output;
  EXPECT_EQ(ReadWholeFile(existing), before);
  // A null output path is refused with -1.
  EXPECT_EQ(converter.Convert(nullptr, 80), -1);
  // Any file other than a .pdf left in the folder by the failed conversions fails here.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().extension(), ".pdf") << "left behind: " << entry.path();
}

TEST_F(PdfConverter, ReplacesAnExistingFileOnSuccess) {
  const std::string pdf = folder.File("again.pdf");
  ASSERT_EQ(converter.Make({Fixture("grey.jpg")}, pdf), 0);
  // The second run writes to the same path; reading back three pages shows it replaced the
  // one-page file.
  ASSERT_EQ(converter.Make({Fixture("grey.jpg"), Fixture("rgb.jpg"), Fixture("rgb.jpg")}, pdf), 0);
  EXPECT_EQ(PageSizes(pdf).size(), 3u);
}

// A disk that fills up while the PDF is written, also in the last bytes that only reach it when
// the file is closed: the conversion fails and leaves no file, whole or partial, behind.
TEST_F(PdfConverter, AFullDiskFailsTheConversionAndLeavesNothing) {
  // 24 copies of one page make a file large enough to span several 4096-byte blocks.
  const std::vector<std::string> pages(24, Fixture("rgb.jpg"));
  const std::string reference = folder.File("reference.pdf");
  ASSERT_EQ(converter.Make(pages, reference), 0);
  const auto size = std::filesystem::file_size(reference);
  // More than three blocks and not a whole number of them, so the room cases below differ from
  // each other and the last block is only partly filled.
  ASSERT_GT(size, 3 * 4096u);
  ASSERT_NE(size % 4096, 0u);

  struct Room {
    const char* name;
    int blocks;
    bool fill;
  };
  // Room is counted in 4096-byte blocks: size / 4096 is one block short of the file, so 50,000
  // bytes give 12 blocks, which is 49,152 bytes; size / 8192 gives about half. The first case
  // fills the disk completely.
  const Room rooms[] = {{"no room", 64, true},
                        {"room for all but the end", static_cast<int>(size / 4096), false},
                        {"room for half", static_cast<int>(size / 8192), false}};
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.name);
    SmallFileSystem fs(room.blocks, 16);
    REQUIRE_MOUNTED(fs);
    if (room.fill) fs.FillDisk();
    // The entries are counted before the run, so a file left by a failed conversion, under any
    // name, changes the count.
    const auto before = std::distance(std::filesystem::directory_iterator(fs.Folder()), {});
    EXPECT_NE(converter.Make(pages, fs.File("job.pdf")), 0);
    // The output name itself must not exist either, not even as an empty file.
    EXPECT_FALSE(std::filesystem::exists(fs.File("job.pdf")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fs.Folder()), {}), before) << "a part was left";
  }
}

}  // namespace
