/*
 * Checks the print destination of CSaveType: a job configured through JobBuilder saves its scanned
 * pages by printing them on the private CUPS scheduler. The OutputContext callbacks count delete
 * prompts, return the chosen answer and record reported status codes. Run rebuilds the job options
 * from the current job, saves, then keeps the page list left afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CSaveType.h"
#include "OutputTestKit.h"
#include "PrintTestKit.h"
#include "PrivateCups.h"
#include "TestFolder.h"
#include "MissingTool.h"

namespace fs = std::filesystem;

namespace {

class PrintDestination : public testing::Test {
 protected:
  void SetUp() override {
    m_cups = std::make_unique<PrivateCups>(folder.Path());
    if (!m_cups->Started()) SKIP_WITHOUT_TOOL("no private CUPS scheduler: " << m_cups->Why());
    fs::create_directory(folder.Path() / "pages");
    // Counts each delete question and answers with the current answer, 2 unless a test changes it
    // before Run.
    context.askDeleteAfterPrint = [this] {
      ++asked;
      return answer;
    };
    // Only the status codes are kept; the message text is ignored.
    context.reportStatus = [this](int code, const std::u16string&) { reported.push_back(code); };
  }

  // Writes count 600 x 600 JPEGs named page0.jpg, page1.jpg, and so on.
  std::vector<std::u16string> Pages(int count) {
    std::vector<std::u16string> pages;
    for (int i = 0; i < count; ++i) {
      const std::string path = (folder.Path() / "pages" / ("page" + std::to_string(i) + ".jpg")).string();
      EXPECT_TRUE(MakePage(path, PageFormat::Jpeg, 600, 600));
      pages.push_back(U16(path));
    }
    return pages;
  }

  void Run(const std::vector<std::u16string>& pages) {
    // Options are built at Run time, so changes a test makes to job before Run take effect.
    options = MakeJobOptions(job, captions, 0, {});
    CSaveType output(context);
    output.m_vecScanFiles = pages;
    output.Save();
    // The list left after saving: empty once the pages are deleted, unchanged when printing fails.
    m_after = output.m_vecScanFiles;
  }

  TestFolder folder;
  std::unique_ptr<PrivateCups> m_cups;
  FakeHardwareLayer hld;
  TwoLanguageCaptions captions;
  RecordingShell shell;
  LogCapture log;
  int answer = 2;
  int asked = 0;
  std::vector<int> reported;
  ButtonCfg job{};
  JobOptions options;
  // The context is built from job, options, hld and shell, which are declared above it and so are
  // initialised first.
  OutputContext context{job, options, hld, shell, {}};
  std::vector<std::u16string> m_after;
};

// "First" is used although it was added after "Second", and its name is written back into the job.
TEST_F(PrintDestination, AJobWithoutAPrinterPrintsOnTheFirstOneAndKeepsItsName) {
  ASSERT_TRUE(m_cups->AddFileQueue("Second"));
  ASSERT_TRUE(m_cups->AddFileQueue("First"));
  job = JobBuilder().Folder(folder.File("Scans") + "/").Format(u"JPG").Destination(kDestPrint).Build();
  job.nScanResolution = 300;
  job.bDeleteBackupImage = 1;
  answer = 1;
  const std::vector<std::u16string> pages = Pages(3);

  Run(pages);
  EXPECT_EQ(std::u16string(job.szPrinterName), u"First");
  const std::vector<int> jobs = m_cups->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // The three pages should print as one completed job; answering 1 then deletes them and empties
  // the list, with no status reported.
  EXPECT_EQ(m_cups->WaitForJob(jobs[0]), 9);
  EXPECT_EQ(PdfPageCount(m_cups->OutputOf("First").string()), 3);
  EXPECT_EQ(asked, 1);
  for (const std::u16string& page : pages) EXPECT_FALSE(fs::exists(U8(page)));
  EXPECT_TRUE(m_after.empty());
  EXPECT_TRUE(reported.empty());
}

TEST_F(PrintDestination, AFailedPrintKeepsThePagesAndTheirList) {
  ASSERT_TRUE(m_cups->AddFileQueue("Office"));
  ASSERT_TRUE(m_cups->Reject("Office"));
  job = JobBuilder().Folder(folder.File("Scans") + "/").Format(u"JPG").Destination(kDestPrint).Build();
  const std::u16string printer = u"Office";
  std::copy(printer.begin(), printer.end(), job.szPrinterName);
  job.bDeleteBackupImage = 1;
  const std::vector<std::u16string> pages = Pages(2);

  Run(pages);
  // A rejecting queue gives exactly one reported status, code 206, with no prompt, and both the
  // page files and the list unchanged.
  EXPECT_EQ(reported, std::vector<int>{206});
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(m_after, pages);
  for (const std::u16string& page : pages) EXPECT_TRUE(fs::exists(U8(page)));
  EXPECT_TRUE(log.Contains("Office"));
}

}  // namespace
