#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CScanJob.h"
#include "output/core/CFileNamer.h"
#include "Fenrowe.h"
#include "OutputTestKit.h"
#include "ProcessScannedFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

class PageNames : public testing::Test {
 protected:
  // The running job as its start leaves it: settled on the options of job.
  void Begin(const ButtonCfg& job, const std::u16string& pictures = {}) {
    scanJob.Begin(MakeJobOptions(job, captions, 0, pictures));
  }

  TestFolder folder;
  FakeHardwareLayer hld;
  TwoLanguageCaptions captions;
  CScanJob scanJob{hld};
};

TEST_F(PageNames, FinalNamesForJpgBmpPngAndTemporaryNamesOtherwise) {
  struct Case {
    std::u16string format;
    const char* extension;  // null: a temporary page
  };
  const Case cases[] = {
      {u"JPG", ".jpg"},   {u"BMP", ".bmp"},
      {u"PNG", ".png"},   {u"PNG-Bild", ".png"},  // the caption of another shipped language
      {u"TIFF", nullptr}, {u"Multi-page PDF", nullptr},
      {u"jpg", ".jpg"},  // a caption of no format is saved as JPG
  };
  const std::string save = folder.File("out") + "/";
  for (const Case& c : cases) {
    ButtonCfg job = JobBuilder().Folder(save).Template(u"scan").Format(c.format).Build();
    Begin(job);
    char16_t buffer[HLD_PATH_CHARS];
    EXPECT_EQ(scanJob.GetNextFileName(job, buffer), 1);
    const fs::path page = U8(buffer);
    if (c.extension) {
      EXPECT_EQ(page, fs::path(save + "scan" + c.extension)) << U8(c.format);
    } else {
      EXPECT_EQ(page.filename().string().substr(0, 2), "QL") << U8(c.format);
      EXPECT_NE(page.parent_path(), fs::path(folder.File("out"))) << U8(c.format);
      fs::remove(page);
    }
    GetFileNamer()->ForgetJobNames();  // each case is a job of its own
  }
}

TEST_F(PageNames, AnEmptySaveFolderNamesPagesInThePicturesFolder) {
  ButtonCfg job = JobBuilder().Template(u"p").Build();
  Begin(job, U16(folder.File("Bilder")));
  char16_t buffer[HLD_PATH_CHARS];
  scanJob.GetNextFileName(job, buffer);
  EXPECT_EQ(U8(buffer), folder.File("Bilder/p.jpg"));
}

// A hand-typed caption used to send the pages to the private temporary folder, where they
// stayed: they must reach the save folder as JPG files, and the log must say why.
TEST_F(PageNames, PagesOfAnUnknownFormatReachTheSaveFolderAsJpg) {
  LogCapture log;
  const std::string save = folder.File("Scans");
  ButtonCfg job = JobBuilder().Folder(save).Template(u"receipt").Format(u"jpg").Build();
  Begin(job);
  EXPECT_TRUE(log.Contains("\"jpg\"")) << "the log line names the caption";
  for (int i = 0; i < 2; ++i) {
    char16_t buffer[HLD_PATH_CHARS];
    scanJob.GetNextFileName(job, buffer);
    const fs::path page = U8(buffer);
    ASSERT_EQ(page.parent_path(), fs::path(save));
    fs::copy_file(fs::path(QUILLON_FIXTURES) / "rgb.jpg", page);
    scanJob.AddFile(buffer);
  }

  RecordingShell shell;
  const JobOptions options = scanJob.Options();
  OutputContext context{job, options, hld, shell, {}};
  std::vector<std::u16string> pages = scanJob.TakeFiles();
  ProcessScannedFiles(pages, context);
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(save)) saved.push_back(entry.path().filename().string());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"receipt.jpg", "receipt_001.jpg"}));
}

TEST_F(PageNames, APathTooLongForTheHardwareLayerGivesNoName) {
  ButtonCfg job = JobBuilder().Folder(folder.File("")).Template(std::u16string(250, u'n')).Build();
  Begin(job);
  char16_t buffer[HLD_PATH_CHARS] = {u'x'};
  EXPECT_EQ(scanJob.GetNextFileName(job, buffer), 1);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(PageNames, ThePageListKeepsArrivalOrderUntilHandedOut) {
  const std::string kept = folder.File("kept.jpg");
  std::ofstream(kept) << "x";
  scanJob.AddFile(U16(folder.File("a.jpg")).c_str());
  scanJob.AddFile(U16(kept).c_str());
  scanJob.AddFile(nullptr);
  EXPECT_EQ(scanJob.GetFiles(), (std::vector<std::u16string>{U16(folder.File("a.jpg")), U16(kept)}));
  EXPECT_EQ(scanJob.TakeFiles().size(), 2u);
  EXPECT_TRUE(scanJob.GetFiles().empty());

  scanJob.AddFile(U16(kept).c_str());
  scanJob.DeleteFiles();
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(scanJob.GetFiles().empty());
}

}  // namespace
