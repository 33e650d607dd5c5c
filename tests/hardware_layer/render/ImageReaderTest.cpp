// The page readers: sizes checked from the header before anything is decoded, bounded memory
// for pages that declare huge sizes, and a file cut short read with a warning.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostileFiles.h"
#include "ImageFiles.h"
#include "imaging/ImageReader.h"
#include "imaging/PdfHelperPool.h"
#include "scan/MemoryBudget.h"

using namespace fenrowe;
namespace fs = std::filesystem;

namespace {
class ImageReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fenrowe-reader-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { fs::remove_all(m_folder); }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  std::string m_folder;
};

// Reads up to `rows` rows; false when a row could not be read.
bool ReadRows(RowReader& reader, int rows) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.Size().width) * 3);
  for (int y = 0; y < rows && y < reader.Size().height; ++y) {
    if (!reader.ReadRow(row.data())) return false;
  }
  return true;
}
}  // namespace

TEST_F(ImageReaderTest, HugeDeclaredSizesAreRefusedOrReadInBoundedMemory) {
  struct Case {
    const char* what;
    void (*write)(const std::string& path);
    int pdfDpi;
    bool opens;     // the header passes the size checks
    bool fitsPage;  // what the reader holds fits the pages' memory budget
  };
  const Case cases[] = {
      {"progressive JPEG of 20000 x 12000", [](const std::string& p) { WriteJpegDeclaring(p, 20000, 12000, true); },
       300, true, false},
      {"baseline JPEG of 60000 x 60000", [](const std::string& p) { WriteJpegDeclaring(p, 60000, 60000, false); },
       300, false, false},
      {"baseline JPEG of 20000 x 12000", [](const std::string& p) { WriteJpegDeclaring(p, 20000, 12000, false); },
       300, true, true},
      {"PDF page of 5000 points at 600 dpi", [](const std::string& p) { WritePdfDeclaring(p, 5000); }, 600, false,
       false},
      {"PDF page of 3000 points at 300 dpi", [](const std::string& p) { WritePdfDeclaring(p, 3000); }, 300, true, true},
      {"PDF page of a progressive JPEG of 20000 x 12000",
       [](const std::string& p) { WriteJpegPdfDeclaring(p, 20000, 12000, true); }, 300, true, false},
      {"PDF page of a baseline JPEG of 60000 x 60000",
       [](const std::string& p) { WriteJpegPdfDeclaring(p, 60000, 60000, false); }, 300, false, false},
      {"LZW TIFF of 25000 x 10000 in one strip",
       [](const std::string& p) { WriteTiffDeclaring(p, 25000, 10000, true); }, 300, false, false},
      {"plain TIFF of 25000 x 10000 in one strip",
       [](const std::string& p) { WriteTiffDeclaring(p, 25000, 10000, false); }, 300, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("page");
    c.write(path);
    const long before = PeakMegabytes();
    std::string error;
    auto reader = ImageReader::Open(path, 0, c.pdfDpi, error);
    ASSERT_EQ(reader != nullptr, c.opens) << error;
    if (reader) {
      EXPECT_EQ(reader->HeldBytes() <= MemoryBudget::kDefaultBytes, c.fitsPage) << reader->HeldBytes();
      // What does not fit is never asked for by a batch; its decoder still refuses it alone.
      const bool read = ReadRows(*reader, 300);
      if (!c.fitsPage) {
        EXPECT_FALSE(read);
      }
    }
    if (kResidentMemoryIsMeasured) {
      EXPECT_LT(PeakMegabytes() - before, 100) << "megabytes taken";
    }
  }
}

// A PDF's pages are counted by a page helper as well, so that what the file declares takes
// nothing here: a hostile file has one page or none, and this process stays as it was.
TEST_F(ImageReaderTest, PdfPagesAreCountedOutsideThisProcess) {
  WritePdfDeclaring(Path("plain.pdf"), 600);
  EXPECT_EQ(ImageReader::PageCount(Path("plain.pdf")), 1);
  const std::string damaged = Path("damaged.pdf");
  WriteCutShort(Path("plain.pdf"), damaged, 0.1);
  EXPECT_EQ(ImageReader::PageCount(damaged), 0);
  for (const HostilePdf kind : {HostilePdf::ObjectStreamBomb, HostilePdf::NestedSaves, HostilePdf::ManyResources,
                                HostilePdf::HugeXrefStream}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string path = Path("hostile.pdf");
    WriteHostilePdf(path, kind);
    const long before = PeakMegabytes();
    const int pages = ImageReader::PageCount(path);
    EXPECT_TRUE(pages == 0 || pages == 1) << pages;
    if (kResidentMemoryIsMeasured) {
      EXPECT_LT(PeakMegabytes() - before, 20) << "megabytes taken";
    }
    fs::remove(path);
  }
}

namespace {
// The processes this one started and has not waited for yet, ended ones included.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t child = 0; list >> child;) children.push_back(child);
  }
  return children;
}

// Gone, or ended and waiting for whoever took it over to wait for it.
bool Ends(pid_t pid) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto name = text.rfind(')');
    if (!stat || name == std::string::npos || text.compare(name + 1, 2, " Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
}  // namespace

TEST_F(ImageReaderTest, APdfPageIsRenderedByAHelperThatEndsWithItsReaderOrItsProcess) {
  const std::string path = Path("page.pdf");
  WritePdfDeclaring(path, 600);
  ASSERT_TRUE(Children().empty());
  for (const int rows : {0, 10, 600 * 300 / 72}) {
    SCOPED_TRACE(std::to_string(rows) + " rows read");
    std::string error;
    auto reader = ImageReader::Open(path, 0, 300, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_TRUE(ReadRows(*reader, rows));
    reader.reset();
    EXPECT_TRUE(Children().empty()) << "a helper was not waited for";
  }
  // A process that ends without closing its reader takes the helper with it.
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t process = fork();
  ASSERT_GE(process, 0);
  if (process == 0) {
    std::string error;
    auto reader = ImageReader::Open(path, 0, 300, error);
    const std::vector<pid_t> helpers = Children();
    const pid_t helper = reader && helpers.size() == 1 ? helpers[0] : 0;
    _exit(write(told[1], &helper, sizeof helper) == sizeof helper ? 0 : 1);
  }
  close(told[1]);
  pid_t helper = 0;
  ASSERT_EQ(read(told[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
  close(told[0]);
  int status = 0;
  ASSERT_EQ(waitpid(process, &status, 0), process);
  ASSERT_GT(helper, 0);
  EXPECT_TRUE(Ends(helper));
}

namespace {
// The processor seconds `pid` has used, and its soft limit of them.
void ProcessorSeconds(pid_t pid, double& used, long& limit) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  // utime and stime are the 14th and 15th fields; the 3rd is the first after the name.
  for (int i = 3; i < 14; ++i) fields >> field;
  long user = 0, system = 0;
  fields >> user >> system;
  used = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  limit = -1;
  for (std::string line; std::getline(limits, line);) {
    if (line.rfind("Max cpu time", 0) == 0) limit = std::stol(line.substr(std::string("Max cpu time").size()));
  }
}
}  // namespace

// While a batch holds the pool, a helper renders page after page, whichever thread read the
// page before and whether or not that thread still runs; a helper that would go on rendering a
// page left unread, or that a page broke, is replaced. Nothing is left when the pool is let go.
TEST_F(ImageReaderTest, PdfPagesReadWhileThePoolIsHeldShareAHelperThatEndsWithThePool) {
  WritePdfDeclaring(Path("page.pdf"), 600);
  WritePdfDeclaring(Path("banded.pdf"), 3000);
  WritePdfDeclaring(Path("next.pdf"), 300);
  WriteHostilePdf(Path("hostile.pdf"), HostilePdf::Jpeg2000);
  struct Case {
    const char* what;
    const char* file;
    int page;
    int rows;  // read before the reader is dropped
    bool kept;
  };
  const Case cases[] = {
      {"read whole", "page.pdf", 0, 600 * 300 / 72, true},
      {"a page the file does not have", "page.pdf", 4, 0, true},
      {"rendered at once, left after 10 rows", "page.pdf", 0, 10, true},
      {"rendered in bands, left after 10 rows", "banded.pdf", 0, 10, false},
      {"a page beyond the helper's memory", "hostile.pdf", 0, 100, false},
  };
  ASSERT_TRUE(Children().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pool = PdfHelperPool::Shared();
    // Each page on a thread of its own that has ended before the next page is read, as a batch's.
    std::thread([&] {
      std::string error;
      auto reader = ImageReader::Open(Path(c.file), c.page, 300, error);
      if (reader) ReadRows(*reader, c.rows);
    }).join();
    const std::vector<pid_t> kept = Children();
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
    std::vector<pid_t> helpers;
    std::thread([&] {
      std::string error;
      auto reader = ImageReader::Open(Path("next.pdf"), 0, 300, error);
      ASSERT_NE(reader, nullptr) << error;
      helpers = Children();
      EXPECT_EQ(reader->Size().width, 300 * 300 / 72);
      EXPECT_TRUE(ReadRows(*reader, reader->Size().height)) << reader->Error();
    }).join();
    if (c.kept) {
      EXPECT_EQ(helpers, kept);
    }
    pool.reset();
    EXPECT_TRUE(Children().empty()) << "a helper outlived its pool";
  }
}

TEST_F(ImageReaderTest, EveryPageOfAHelperHasTheWholeProcessorTimeOfAPage) {
  WritePdfDeclaring(Path("page.pdf"), 600);
  auto pool = PdfHelperPool::Shared();
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    double usedBefore = 0;
    long limit = 0;
    const std::vector<pid_t> idle = Children();
    if (!idle.empty()) ProcessorSeconds(idle[0], usedBefore, limit);
    std::string error;
    auto reader = ImageReader::Open(Path("page.pdf"), 0, 300, error);
    ASSERT_NE(reader, nullptr) << error;
    const std::vector<pid_t> helper = Children();
    ASSERT_EQ(helper.size(), 1u);
    double used = 0;
    ProcessorSeconds(helper[0], used, limit);
    EXPECT_GE(static_cast<double>(limit), usedBefore + 60) << "seconds used before this page: " << usedBefore;
    EXPECT_TRUE(ReadRows(*reader, reader->Size().height));
  }
}

TEST_F(ImageReaderTest, AJpegCutShortIsReadToItsEndWithAWarning) {
  // Busy content, so that most of the file is image data and the cut falls in it.
  WriteJpeg(Path("whole.jpg"), 120, 90, 300, [](int y, std::uint8_t* row) {
    for (int i = 0; i < 120 * 3; ++i) row[i] = static_cast<std::uint8_t>((i * 37 + y * 91) % 251);
  });
  WriteCutShort(Path("whole.jpg"), Path("cut.jpg"), 0.6);
  struct Case {
    const char* file;
    bool warned;
  };
  for (const Case& c : {Case{"whole.jpg", false}, Case{"cut.jpg", true}}) {
    SCOPED_TRACE(c.file);
    std::string error;
    auto reader = ImageReader::Open(Path(c.file), 0, 300, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Size().width, 120);
    EXPECT_EQ(reader->Size().dpiX, 300);
    EXPECT_TRUE(ReadRows(*reader, 90)) << reader->Error();
    EXPECT_EQ(!reader->Warning().empty(), c.warned) << reader->Warning();
  }
}

TEST_F(ImageReaderTest, EveryFormatGivesItsRowsTopDownAndRefusesReadingPastTheEnd) {
  const std::vector<Square> mark = {{0, 0, 8, 0, 0, 0}};
  WritePng(Path("page.png"), 40, 30, 220, mark);
  WriteTiffPages(Path("page.tif"), 40, 30, {220, 90}, 150, mark);
  WriteJpeg(Path("page.jpg"), 40, 30, 220, 150, mark);
  struct Case {
    const char* file;
    int page;
    std::uint8_t level;
  };
  for (const Case& c : {Case{"page.png", 0, 220}, Case{"page.tif", 1, 90}, Case{"page.jpg", 0, 220}}) {
    SCOPED_TRACE(c.file);
    std::string error;
    auto reader = ImageReader::Open(Path(c.file), c.page, 300, error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_EQ(reader->Size().width, 40);
    ASSERT_EQ(reader->Size().height, 30);
    std::vector<std::uint8_t> row(40 * 3);
    for (int y = 0; y < 30; ++y) {
      ASSERT_TRUE(reader->ReadRow(row.data())) << reader->Error();
      const bool marked = y < 8;
      EXPECT_NEAR(row[0], marked ? 0 : c.level, 6) << "row " << y;
      EXPECT_NEAR(row[39 * 3], c.level, 6) << "row " << y;
    }
    EXPECT_FALSE(reader->ReadRow(row.data()));
  }
}
