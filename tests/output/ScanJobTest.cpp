#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CScanJob.h"
#include "Fenrowe.h"
#include "OutputTestKit.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

class PageNames : public testing::Test {
 protected:
  TestFolder folder;
  FakeHardwareLayer hld;
  TwoLanguageCaptions captions;
};

TEST_F(PageNames, FinalNamesForJpgBmpPngAndTemporaryNamesOtherwise) {
  struct Case {
    std::u16string format;
    const char* extension;  // null: a temporary page
  };
  const Case cases[] = {
      {u"JPG", ".jpg"}, {u"BMP", ".bmp"}, {u"PNG", ".png"},
      {u"PNG-Bild", ".png"},  // the caption of another shipped language
      {u"TIFF", nullptr},     {u"Multi-page PDF", nullptr}, {u"jpg", nullptr},
  };
  const std::string save = folder.File("out") + "/";
  for (const Case& c : cases) {
    ButtonCfg job = JobBuilder().Folder(save).Template(u"scan").Format(c.format).Build();
    CScanJob scanJob(hld, captions);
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
  }
}

TEST_F(PageNames, AnEmptySaveFolderBecomesThePicturesFolder) {
  const std::string home = folder.File("home");
  fs::create_directories(home + "/.config");
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ButtonCfg job = JobBuilder().Template(u"p").Build();
  CScanJob scanJob(hld, captions);
  char16_t buffer[HLD_PATH_CHARS];
  scanJob.GetNextFileName(job, buffer);
  EXPECT_EQ(U8(job.szSaveFolder), home + "/Bilder/");
  EXPECT_EQ(U8(buffer), home + "/Bilder/p.jpg");
}

TEST_F(PageNames, APathTooLongForTheHardwareLayerGivesNoName) {
  ButtonCfg job = JobBuilder().Folder(folder.File("")).Template(std::u16string(250, u'n')).Build();
  CScanJob scanJob(hld, captions);
  char16_t buffer[HLD_PATH_CHARS] = {u'x'};
  EXPECT_EQ(scanJob.GetNextFileName(job, buffer), 1);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(PageNames, ThePageListKeepsArrivalOrderUntilHandedOut) {
  CScanJob scanJob(hld, captions);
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
