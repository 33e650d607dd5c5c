#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>

#include "output/image/ImageReader.h"
#include "TestFolder.h"

namespace {

using ClearFn = int (*)(int);
using AddFn = int (*)(const char*);
using ConvertFn = int (*)(const char*, int);

// The converter as the program meets it: the installed library, bound by name.
class Converter {
 public:
  Converter() {
    const std::string path = std::string(QUILLON_DIST_DIR) + "/ReRuvevur2.so";
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) return;
    Clear = reinterpret_cast<ClearFn>(dlsym(m_handle, "ClearConvert"));
    Add = reinterpret_cast<AddFn>(dlsym(m_handle, "AddFileToPDFList"));
    Convert = reinterpret_cast<ConvertFn>(dlsym(m_handle, "ConvertToPDF"));
  }
  ~Converter() {
    if (m_handle) dlclose(m_handle);
  }
  bool Loaded() const { return Clear && Add && Convert; }

  int Make(const std::vector<std::string>& pages, const std::string& output, int quality = 80) {
    Clear(1);
    for (const auto& page : pages) Add(page.c_str());
    return Convert(output.c_str(), quality);
  }

  ClearFn Clear = nullptr;
  AddFn Add = nullptr;
  ConvertFn Convert = nullptr;

 private:
  void* m_handle = nullptr;
};

// Runs a command of fixed words and test-made paths; returns its output and exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string output;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> chunk{};
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
  return {output, ::pclose(pipe)};
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

class PdfConverter : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(converter.Loaded()) << "ReRuvevur2.so not installed in " << QUILLON_DIST_DIR; }

  // Page sizes in points as pdfinfo reports them.
  std::vector<std::pair<double, double>> PageSizes(const std::string& pdf) {
    const auto [out, status] = RunCommand("pdfinfo -f 1 -l 99 " + Quoted(pdf));
    EXPECT_EQ(status, 0) << out;
    std::vector<std::pair<double, double>> sizes;
    const std::regex line(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
      sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return sizes;
  }

  void ExpectValid(const std::string& pdf) {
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

  const auto [list, listStatus] = RunCommand("pdfimages -list " + Quoted(pdf));
  ASSERT_EQ(listStatus, 0) << list;
  EXPECT_NE(list.find("gray"), std::string::npos) << list;
  EXPECT_NE(list.find("cmyk"), std::string::npos) << list;

  ASSERT_EQ(RunCommand("pdfimages -j " + Quoted(pdf) + " " + Quoted(folder.File("img"))).second, 0);
  for (int i = 0; i < 3; ++i) {
    const std::string extracted = folder.File("img-00" + std::to_string(i) + ".jpg");
    EXPECT_EQ(ReadWholeFile(extracted), ReadWholeFile(pages[i])) << "page " << i + 1 << " was re-encoded";
  }
  const std::string converted = folder.File("img-003.jpg");
  ASSERT_EQ(DetectImageFormat(converted), ImageFormat::Jpeg) << "the PNG page is not JPEG data";
  EXPECT_EQ(OpenImageReader(converted)->Info().width, 37u);
}

TEST_F(PdfConverter, SizesEachPageFromPixelsAndResolution) {
  const std::string pdf = folder.File("sizes.pdf");
  ASSERT_EQ(converter.Make({Fixture("rgb.jpg"), Fixture("grey.jpg"), Fixture("cmyk.jpg"), Fixture("rgb.png")}, pdf), 0);
  const auto sizes = PageSizes(pdf);
  ASSERT_EQ(sizes.size(), 4u);
  const double expected[4][2] = {{37 * 72.0 / 200, 23 * 72.0 / 200},
                                 {37 * 72.0 / 300, 23 * 72.0 / 300},
                                 {37 * 72.0 / (59 * 2.54), 23 * 72.0 / (59 * 2.54)},  // 59 pixels a cm
                                 {37 * 72.0 / 150, 23 * 72.0 / 150}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(sizes[i].first, expected[i][0], 0.01) << "page " << i + 1;
    EXPECT_NEAR(sizes[i].second, expected[i][1], 0.01) << "page " << i + 1;
  }
}

TEST_F(PdfConverter, ClearingStartsANewPageList) {
  const std::string first = folder.File("first.pdf");
  const std::string second = folder.File("second.pdf");
  ASSERT_EQ(converter.Make({Fixture("rgb.jpg"), Fixture("grey.jpg")}, first), 0);
  ASSERT_EQ(converter.Make({Fixture("grey.jpg")}, second), 0);
  EXPECT_EQ(PageSizes(first).size(), 2u);
  EXPECT_EQ(PageSizes(second).size(), 1u);
}

TEST_F(PdfConverter, TakesPathsOutsideAsciiAsUtf8) {
  const auto inner = folder.Path() / "Scans \xC3\xA9t\xC3\xA9 \xE6\x96\x87";
  std::filesystem::create_directory(inner);
  const std::string page = CopyFixture("rgb.jpg", inner, "Seite \xC3\xBC.jpg");
  const std::string pdf = (inner / "Dokument \xC3\xA4.pdf").string();
  ASSERT_EQ(converter.Make({page}, pdf), 0);
  ExpectValid(pdf);
}

TEST_F(PdfConverter, FailsWithoutTouchingTheOutputPath) {
  const std::string existing = folder.File("existing.pdf");
  ASSERT_EQ(converter.Make({Fixture("grey.jpg")}, existing), 0);
  const std::string before = ReadWholeFile(existing);

  struct Failure {
    std::vector<std::string> pages;
    std::string output;
  };
  const Failure failures[] = {
      {{}, existing},
      {{Fixture("rgb.jpg"), Fixture("not-an-image.jpg")}, existing},
      {{Fixture("rgb.jpg"), Fixture("truncated.jpg")}, existing},
      {{folder.File("missing.jpg")}, existing},
      {{Fixture("rgb.jpg")}, folder.File("no-such-folder/out.pdf")},
  };
  for (const Failure& f : failures) EXPECT_NE(converter.Make(f.pages, f.output), 0) << f.output;
  EXPECT_EQ(ReadWholeFile(existing), before);
  EXPECT_EQ(converter.Convert(nullptr, 80), -1);
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().extension(), ".pdf") << "left behind: " << entry.path();
}

TEST_F(PdfConverter, ReplacesAnExistingFileOnSuccess) {
  const std::string pdf = folder.File("again.pdf");
  ASSERT_EQ(converter.Make({Fixture("grey.jpg")}, pdf), 0);
  ASSERT_EQ(converter.Make({Fixture("grey.jpg"), Fixture("rgb.jpg"), Fixture("rgb.jpg")}, pdf), 0);
  EXPECT_EQ(PageSizes(pdf).size(), 3u);
}

}  // namespace
