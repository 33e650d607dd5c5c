/*
 * End-to-end checks that PrintPages turns page images and PDFs into one job on a private CUPS
 * scheduler whose file queues write each job to a PDF. Each PrintJob test starts its own scheduler
 * in a fresh folder, builds pages in a "pages" subfolder and prints through PrintAndWait, which
 * waits for the job to finish. The output is then read back with PdfPageCount, PageImageData and
 * RenderPage plus DarkBox to check page count, printed size, centring, which source files were
 * deleted and what was logged. Each test is skipped when no scheduler can be started.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "PagePrinter.h"
#include "PrintTestKit.h"
#include "PrivateCups.h"
#include "TestFolder.h"
#include "MissingTool.h"

namespace fs = std::filesystem;

namespace {

// Final job state WaitForJob must report for a printed job, matching the IPP "completed" state.
constexpr int kJobCompleted = 9;
// Because one rendered pixel is one PDF point, DarkBox sizes in pixels compare directly with sheet
// and image sizes in points.
constexpr int kRenderDpi = 72;  // one pixel a point

class PrintJob : public testing::Test {
 protected:
  void SetUp() override {
    // One scheduler per test, rooted in that test's folder, so queues, jobs and outputs never
    // carry over between tests.
    m_cups = std::make_unique<PrivateCups>(m_folder.Path());
    if (!m_cups->Started()) SKIP_WITHOUT_TOOL("no private CUPS scheduler: " << m_cups->Why());
    m_pages = m_folder.Path() / "pages";
    fs::create_directories(m_pages);
  }

  std::string Page(const std::string& name) const { return (m_pages / name).string(); }

  // Prints and waits for the queue to write its file.
  PrintResult PrintAndWait(PrintRequest request, PrintPromptPort* prompt = nullptr) {
    // The session sends every log line into m_log, so tests can check what was logged after
    // printing.
    PrintSession session = SessionFor(prompt, m_log);
    PrintResult result = PrintPages(request, session);
    // Only a successful call that produced a job is waited for; an empty printer name returns
    // status 0 with jobId 0 and has nothing to wait on.
    if (result.status == 0 && result.jobId > 0) {
      // EXPECT rather than ASSERT so the result is still returned when the job ends badly, with
      // the scheduler's log tail shown.
      EXPECT_EQ(m_cups->WaitForJob(result.jobId), kJobCompleted) << m_cups->LogTail();
    }
    return result;
  }

  TestFolder m_folder;
  std::unique_ptr<PrivateCups> m_cups;
  fs::path m_pages;
  LogLines m_log;
};

// One printed-placement case: image size in inches at dpi, and the sheet size in points the
// queue's paper should give.
struct PlacementCase {
  const char* paper;
  int dpi;
  double inchesWide, inchesHigh;
  double sheetWidth, sheetHeight;  // points
};

// gtest uses this to show a case in failure messages as paper and dpi.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.paper << " " << c.dpi; }

class PrintedPlacement : public PrintJob, public testing::WithParamInterface<PlacementCase> {};

// Example, Letter at 200 dpi: a 2.5 x 1.75 inch page is 500 x 350 pixels; at 72 dpi its box should
// be 180 x 126 pixels on a 612 x 792 sheet, with equal margins on both sides.
TEST_P(PrintedPlacement, PrintsTheImageAtItsScannedSizeCentredOnTheSheet) {
  const PlacementCase& c = GetParam();
  ASSERT_TRUE(m_cups->AddFileQueue("Paper", c.paper)) << m_cups->LogTail();
  const std::string page = Page("page.jpg");
  // Pixel size is inches times dpi, e.g. 0.5 x 7.25 inches at 300 dpi is 150 x 2175; shade 40 is
  // darker than DarkBox's default threshold of 160.
  ASSERT_TRUE(MakePage(page, PageFormat::Jpeg, static_cast<uint32_t>(c.inchesWide * c.dpi),
                       static_cast<uint32_t>(c.inchesHigh * c.dpi), 40, 1, c.dpi));

  // The fourth field, when true, makes PrintPages ask the prompt about deleting the files; it is
  // off here.
  const PrintResult result = PrintAndWait({{page}, "Paper", c.dpi, false});
  ASSERT_EQ(result.status, 0);
  const std::string output = m_cups->OutputOf("Paper").string();
  ASSERT_EQ(PdfPageCount(output), 1);
  const Rendered sheet = RenderPage(output, 1, kRenderDpi);
  ASSERT_GT(sheet.width, 0);
  // A tolerance of one point covers A4's fractional size of 595.28 x 841.89 points.
  EXPECT_NEAR(sheet.width, c.sheetWidth, 1);
  EXPECT_NEAR(sheet.height, c.sheetHeight, 1);
  const Box box = DarkBox(sheet);
  EXPECT_NEAR(box.Width(), c.inchesWide * kRenderDpi, 2);
  EXPECT_NEAR(box.Height(), c.inchesHigh * kRenderDpi, 2);
  EXPECT_NEAR(box.left, sheet.width - box.right, 2) << "centred across";
  EXPECT_NEAR(box.top, sheet.height - box.bottom, 2) << "centred down";
}

INSTANTIATE_TEST_SUITE_P(PapersAndResolutions, PrintedPlacement,
                         testing::Values(PlacementCase{"Letter", 200, 2.5, 1.75, 612, 792},
                                         PlacementCase{"Letter", 300, 0.5, 7.25, 612, 792},
                                         PlacementCase{"Letter", 600, 6.5, 3.5, 612, 792},
                                         PlacementCase{"A4", 200, 7.5, 0.75, 595, 842},
                                         PlacementCase{"A4", 300, 3.25, 9.5, 595, 842},
                                         PlacementCase{"A4", 600, 2.0, 2.0, 595, 842}),
                         [](const testing::TestParamInfo<PlacementCase>& param) {
                           // Names such as "Letter200"; each paper and dpi pair appears once, so
                           // names stay unique.
                           return std::string(param.param.paper) + std::to_string(param.param.dpi);
                         });

// 1200 x 1800 pixels at 600 dpi is 2 x 3 inches, so at 72 dpi the box should be 144 x 216 pixels
// even though the queue is at 300 dpi.
TEST_F(PrintJob, PutsAJpegPageIntoTheJobAsItsFileStandsAtItsScannedSize) {
  ASSERT_TRUE(m_cups->AddFileQueue("Office"));  // 300 dpi: a decoded page would be reduced
  const std::string page = Page("scan.jpg");
  ASSERT_TRUE(MakePage(page, PageFormat::Jpeg, 1200, 1800, 40, 1, 600));

  const PrintResult result = PrintAndWait({{page}, "Office", 600, false});
  ASSERT_EQ(result.status, 0);
  const std::string output = m_cups->OutputOf("Office").string();
  // PageImageData gives the image stream still encoded, so byte equality with the file shows the
  // JPEG was embedded without being decoded or re-encoded.
  EXPECT_EQ(PageImageData(output, 1), ReadWholeFile(page));
  const Box box = DarkBox(RenderPage(output, 1, kRenderDpi));
  EXPECT_NEAR(box.Width(), 2 * kRenderDpi, 2);
  EXPECT_NEAR(box.Height(), 3 * kRenderDpi, 2);
}

// One JPEG page, a three-page TIFF and one PNG page should make 5 pages in a single job named
// "Orbelin".
TEST_F(PrintJob, PrintsOneJobNamedOrbelinWithEveryPageOfEveryFile) {
  ASSERT_TRUE(m_cups->AddFileQueue("Office"));
  ASSERT_TRUE(MakePage(Page("one.jpg"), PageFormat::Jpeg, 600, 900));
  ASSERT_TRUE(MakePage(Page("three.tif"), PageFormat::Tiff, 300, 300, 60, 3));
  ASSERT_TRUE(MakePage(Page("two.png"), PageFormat::Png, 450, 300));

  const PrintResult result =
      PrintAndWait({{Page("one.jpg"), Page("three.tif"), Page("two.png")}, "Office", 300, false});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(PdfPageCount(m_cups->OutputOf("Office").string()), 5);
  EXPECT_EQ(m_cups->Jobs().size(), 1u);
  EXPECT_EQ(m_cups->JobName(result.jobId), "Orbelin");
  for (int page = 1; page <= 5; ++page)
    EXPECT_GT(DarkBox(RenderPage(m_cups->OutputOf("Office").string(), page, 36)).Width(), 0) << "page " << page;
}

TEST_F(PrintJob, SendsPdfOutputsAsTheyAre) {
  ASSERT_TRUE(m_cups->AddFileQueue("Office"));
  // A PDF of two pages of its own size, one with text: the sheet must show it, not be white.
  const std::string pdf = Page("out.pdf");
  // Both pages share one content stream filling a 412 x 592 point rectangle at 100,100 on a 612 x
  // 792 page, so a passed-through page renders a 412-pixel-wide box at 72 dpi.
  ASSERT_TRUE(WriteText(pdf,
                        "%PDF-1.4\n"
                        "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                        "2 0 obj<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>endobj\n"
                        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 5 0 R>>endobj\n"
                        "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 5 0 R>>endobj\n"
                        "5 0 obj<</Length 36>>stream\n0 g 100 100 412 592 re f\nendstream endobj\n"
                        "trailer<</Root 1 0 R>>\n%%EOF\n"));
  PrintResult result = PrintAndWait({{pdf}, "Office", 300, false});
  ASSERT_EQ(result.status, 0);
  const std::string output = m_cups->OutputOf("Office").string();
  EXPECT_EQ(PdfPageCount(output), 2);
  EXPECT_NEAR(DarkBox(RenderPage(output, 2, kRenderDpi)).Width(), 412, 2);

  // With an image beside it, both go into the one job.
  ASSERT_TRUE(MakePage(Page("page.jpg"), PageFormat::Jpeg, 300, 300));
  // PDF, image, PDF gives 2 + 1 + 2 = 5 pages, and page 3 is the image.
  result = PrintAndWait({{pdf, Page("page.jpg"), pdf}, "Office", 300, false});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(PdfPageCount(output), 5);
  // The 300-pixel JPEG uses MakePage's default of 300 dpi, so it is 1 inch, or 72 points, wide.
  EXPECT_NEAR(DarkBox(RenderPage(output, 3, kRenderDpi)).Width(), 72, 2);
}

// Of five entries, pages 2 to 4 are a corrupt JPEG, an oversized PNG header and a file that never
// exists; each still gets a page, so later pages keep their numbers.
TEST_F(PrintJob, LeavesTheSheetOfAnUnreadableOrHugePageWhiteAndKeepsThatFile) {
  ASSERT_TRUE(m_cups->AddFileQueue("Office"));
  ASSERT_TRUE(MakePage(Page("good.jpg"), PageFormat::Jpeg, 300, 300));
  ASSERT_TRUE(WriteText(Page("broken.jpg"), "\xFF\xD8\xFF this is no JPEG"));
  ASSERT_TRUE(MakeHugePngHeader(Page("huge.png"), 20000, 12501));  // just over 250 million pixels
  ASSERT_TRUE(MakePage(Page("last.tif"), PageFormat::Tiff, 300, 300));
  AnsweringPrompt deleteThem(1);

  const PrintResult result =
      PrintAndWait({{Page("good.jpg"), Page("broken.jpg"), Page("huge.png"), Page("missing.jpg"), Page("last.tif")},
                    "Office",
                    300,
                    true},
                   &deleteThem);
  ASSERT_EQ(result.status, 0);
  const std::string output = m_cups->OutputOf("Office").string();
  ASSERT_EQ(PdfPageCount(output), 5);
  // A DarkBox width of 0 means no pixel below the threshold, so the sheet is white.
  for (int page : {2, 3, 4}) EXPECT_EQ(DarkBox(RenderPage(output, page, 36)).Width(), 0) << "page " << page;
  EXPECT_GT(DarkBox(RenderPage(output, 5, 36)).Width(), 0);
  EXPECT_TRUE(m_log.Contains("refused")) << "the huge page is logged";
  // With the prompt answering 1, only the files that actually printed, good.jpg and last.tif, are
  // deleted.
  EXPECT_FALSE(fs::exists(Page("good.jpg")));
  EXPECT_FALSE(fs::exists(Page("last.tif")));
  EXPECT_TRUE(fs::exists(Page("broken.jpg"))) << "a page that was not printed is kept";
  EXPECT_TRUE(fs::exists(Page("huge.png")));
}

// Two ways a queue refuses a job: it is set to reject jobs, or it is removed after being added.
struct RefusalCase {
  const char* name;
  bool reject;
  bool remove;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedJob : public PrintJob, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedJob, ReportsTheFailureKeepsEveryFileAndLeavesNoJob) {
  ASSERT_TRUE(m_cups->AddFileQueue("Office"));
  if (GetParam().reject) {
    ASSERT_TRUE(m_cups->Reject("Office"));
  }
  if (GetParam().remove) {
    ASSERT_TRUE(m_cups->Remove("Office"));
  }
  ASSERT_TRUE(MakePage(Page("a.jpg"), PageFormat::Jpeg, 300, 300));
  ASSERT_TRUE(MakePage(Page("b.jpg"), PageFormat::Jpeg, 300, 300));
  AnsweringPrompt deleteThem(1);

  const PrintResult result = PrintAndWait({{Page("a.jpg"), Page("b.jpg")}, "Office", 300, true}, &deleteThem);
  // For either refusal, the result reports kPrintFailedStatus, the prompt is never asked and both
  // files remain.
  EXPECT_EQ(result.status, kPrintFailedStatus);
  EXPECT_EQ(deleteThem.asked, 0);
  EXPECT_TRUE(fs::exists(Page("a.jpg")));
  EXPECT_TRUE(fs::exists(Page("b.jpg")));
  // Any job the scheduler still lists must reach a state of at least 7 instead of staying queued.
  for (int id : m_cups->Jobs()) EXPECT_GE(m_cups->WaitForJob(id), 7) << "job " << id << " left queued";
  EXPECT_FALSE(fs::exists(m_cups->OutputOf("Office")));
  EXPECT_TRUE(m_log.Contains("Office")) << "the failure is logged with the printer";
}

INSTANTIATE_TEST_SUITE_P(Printers, RefusedJob,
                         testing::Values(RefusalCase{"Rejecting", true, false}, RefusalCase{"Gone", false, true}),
                         [](const testing::TestParamInfo<RefusalCase>& param) {
                           return std::string(param.param.name);
                         });

// ask is the request's delete-question flag, answer is what the prompt returns and expectDeleted
// is the expected outcome for the printed files.
struct DeleteCase {
  const char* name;
  bool ask;
  int answer;
  bool expectDeleted;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteQuestion : public PrintJob, public testing::WithParamInterface<DeleteCase> {};

// a.jpg plus the two-page b.tif give 3 pages; the prompt is asked exactly once when ask is set,
// and result.asked reports the same.
TEST_P(DeleteQuestion, DeletesThePrintedFilesOnlyWhenAnsweredOk) {
  const DeleteCase& c = GetParam();
  ASSERT_TRUE(m_cups->AddFileQueue("Office"));
  ASSERT_TRUE(MakePage(Page("a.jpg"), PageFormat::Jpeg, 300, 300));
  ASSERT_TRUE(MakePage(Page("b.tif"), PageFormat::Tiff, 300, 300, 60, 2));
  AnsweringPrompt prompt(c.answer);

  const PrintResult result = PrintAndWait({{Page("a.jpg"), Page("b.tif")}, "Office", 300, c.ask}, &prompt);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(PdfPageCount(m_cups->OutputOf("Office").string()), 3);
  EXPECT_EQ(prompt.asked, c.ask ? 1 : 0);
  EXPECT_EQ(result.asked, c.ask);
  EXPECT_EQ(fs::exists(Page("a.jpg")), !c.expectDeleted);
  EXPECT_EQ(fs::exists(Page("b.tif")), !c.expectDeleted);
}

// Answer 1 deletes and answer 2 keeps; in "Off" the answer of 1 is never asked for, so the files
// stay.
INSTANTIATE_TEST_SUITE_P(Answers, DeleteQuestion,
                         testing::Values(DeleteCase{"Off", false, 1, false}, DeleteCase{"AnsweredOk", true, 1, true},
                                         DeleteCase{"AnsweredCancel", true, 2, false}),
                         [](const testing::TestParamInfo<DeleteCase>& param) { return std::string(param.param.name); });

// Without a printer name PrintPages prints nothing and still returns status 0 with jobId 0, asks
// nothing and keeps the file.
TEST_F(PrintJob, PrintsNothingWithoutAPrinterName) {
  ASSERT_TRUE(MakePage(Page("a.jpg"), PageFormat::Jpeg, 300, 300));
  AnsweringPrompt prompt(1);
  const PrintResult result = PrintAndWait({{Page("a.jpg")}, "", 300, true}, &prompt);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.jobId, 0);
  EXPECT_EQ(prompt.asked, 0);
  EXPECT_TRUE(fs::exists(Page("a.jpg")));
  // No queue was added, so FirstPrinterName has nothing to give.
  EXPECT_EQ(FirstPrinterName(), "");
}

// "alpha" is expected first although it was added after "Zulu", so the order ignores creation
// order and letter case.
TEST_F(PrintJob, TakesTheFirstPrinterInCupsOrder) {
  ASSERT_TRUE(m_cups->AddFileQueue("Zulu"));
  ASSERT_TRUE(m_cups->AddFileQueue("alpha"));
  ASSERT_TRUE(m_cups->AddFileQueue("Mike"));
  EXPECT_EQ(FirstPrinterName(), "alpha");
}

}  // namespace
