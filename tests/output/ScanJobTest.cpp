/*
 * Tests how a scan job names, places and hands out scanned pages, and how a start-up clears what
 * earlier runs left behind. A job built by Begin handles each page in three steps: GetNextFileName
 * gives the path the hardware layer writes, AddFile reports the page finished, and TakeFiles hands
 * out the final paths. The checks show that a page reaches its final name only after it is
 * reported. When the save folder cannot take pages, they go to the pictures folder and then the
 * documents folder, and TakeFolderNotice reports this once. RemoveLeftoverOutputs and
 * RescueStrandedPages are checked against files of ended and still running processes, two cases
 * forking a real second writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AppFolders.h"
#include "CScanJob.h"
#include "LeftoverOutputs.h"
#include "output/image/ImageConvert.h"
#include "output/core/CFileNamer.h"
#include "Fenrowe.h"
#include "OutputTestKit.h"
#include "ProcessScannedFiles.h"
#include "ScanJobCallbacks.h"
#include "TestFolder.h"
#include "EndedWriter.h"
#include "SmallFileSystem.h"
#include "StrandedPages.h"
#include "output/core/PageManifest.h"
#include "TempFiles.h"
#include "EnvGuard.h"

namespace fs = std::filesystem;

namespace {

// Each test owns a temporary folder, a fake hardware layer, a shell that records what it opens and
// two-language captions; scanJob starts as a job with default options so tests that never call
// Begin still have one.
class PageNames : public testing::Test {
 protected:
  // The running job as its start leaves it: settled on the options of job.
  void Begin(const ButtonCfg& job, const std::u16string& pictures = {}) {
    // make_unique runs before the assignment, so the new job is fully built while the previous one
    // still exists and is destroyed only afterwards.
    scanJob = std::make_unique<CScanJob>(hld, shell, MakeJobOptions(job, captions, 0, pictures), job);
  }

  TestFolder folder;
  FakeHardwareLayer hld;
  RecordingShell shell;
  TwoLanguageCaptions captions;
  std::unique_ptr<CScanJob> scanJob = std::make_unique<CScanJob>(hld, shell, JobOptions{});
};

TEST_F(PageNames, FinalNamesForJpgBmpPngAndTemporaryNamesOtherwise) {
  struct Case {
    std::u16string format;
    const char* extension;  // null: a temporary page
  };
  // JPG, BMP, PNG and the PNG caption of the second language get final names; TIFF and multi-page
  // PDF pages get temporary names; lowercase "jpg" matches no caption and so is treated as JPG.
  const Case cases[] = {
      {u"JPG", ".jpg"},   {u"BMP", ".bmp"},
      {u"PNG", ".png"},   {u"PNG-Bild", ".png"},  // the caption of another shipped language
      {u"TIFF", nullptr}, {u"Multi-page PDF", nullptr},
      {u"jpg", ".jpg"},  // a caption of no format is saved as JPG
  };
  // The trailing slash lets the expected final path be formed by plain concatenation, e.g.
  // ".../out/" + "scan" + ".jpg".
  const std::string save = folder.File("out") + "/";
  for (const Case& c : cases) {
    ButtonCfg job = JobBuilder().Folder(save).Template(u"scan").Format(c.format).Build();
    Begin(job);
    char16_t buffer[HLD_PATH_CHARS];
    // A return of 1 means a name was written into the buffer.
    EXPECT_EQ(scanJob->GetNextFileName(buffer), 1);
    const fs::path page = U8(buffer);
    if (c.extension) {
      // Written in the private folder; the page takes its final name once it is reported finished.
      EXPECT_EQ(page.parent_path().string() + "/", temp_files::PrivateTempFolder()) << U8(c.format);
      EXPECT_EQ(page.extension(), c.extension) << U8(c.format);
      // The hardware layer's write is simulated with real content, because reporting the page
      // moves an actual file.
      std::ofstream(page) << "page";
      // Before AddFile nothing exists at the final name: the page still lives only under its
      // private name.
      EXPECT_FALSE(fs::exists(save + "scan" + c.extension)) << U8(c.format);
      scanJob->AddFile(buffer);
      // The first page in an empty folder takes the bare template name, so "scan" with ".jpg"
      // gives ".../out/scan.jpg".
      EXPECT_EQ(scanJob->TakeFiles(), std::vector<std::u16string>{U16(save + "scan" + c.extension)}) << U8(c.format);
      // The private file is gone afterwards, so the page was moved rather than copied.
      EXPECT_FALSE(fs::exists(page)) << U8(c.format);
      // Clearing the final name keeps it free, so the next case with the same extension (PNG, then
      // PNG-Bild) again gets the bare "scan.png" rather than a numbered name.
      fs::remove(save + "scan" + c.extension);
    } else {
      // Temporary pages start with "QL" and are placed outside the save folder.
      EXPECT_EQ(page.filename().string().substr(0, 2), "QL") << U8(c.format);
      EXPECT_NE(page.parent_path(), fs::path(folder.File("out"))) << U8(c.format);
      fs::remove(page);
    }
    GetFileNamer()->ForgetJobNames(scanJob.get());  // each case is a job of its own
  }
}

// With no save folder set, the pictures folder passed to Begin takes the pages, and with no format
// set the page is a JPG.
TEST_F(PageNames, AnEmptySaveFolderNamesPagesInThePicturesFolder) {
  ButtonCfg job = JobBuilder().Template(u"p").Build();
  Begin(job, U16(folder.File("Bilder")));
  char16_t buffer[HLD_PATH_CHARS];
  // Only the naming is checked here, so no page content is written before the page is reported.
  scanJob->GetNextFileName(buffer);
  scanJob->AddFile(buffer);
  EXPECT_EQ(scanJob->TakeFiles(), std::vector<std::u16string>{U16(folder.File("Bilder/p.jpg"))});
}

// A hand-typed caption used to send the pages to the private temporary folder, where they
// stayed: they must reach the save folder as JPG files, and the log must say why.
TEST_F(PageNames, PagesOfAnUnknownFormatReachTheSaveFolderAsJpg) {
  // LogCapture collects log lines from here on, so the check below sees the line written when the
  // job starts.
  LogCapture log;
  const std::string save = folder.File("Scans");
  ButtonCfg job = JobBuilder().Folder(save).Template(u"receipt").Format(u"jpg").Build();
  Begin(job);
  EXPECT_TRUE(log.Contains("\"jpg\"")) << "the log line names the caption";
  // Two pages, so the second shows the numbering: receipt.jpg, then receipt_001.jpg.
  for (int i = 0; i < 2; ++i) {
    char16_t buffer[HLD_PATH_CHARS];
    scanJob->GetNextFileName(buffer);
    const fs::path page = U8(buffer);
    ASSERT_EQ(page.extension(), ".jpg");
    // A real JPEG fixture is used instead of placeholder text, because these pages go on through
    // ProcessScannedFiles.
    fs::copy_file(fs::path(QUILLON_FIXTURES) / "rgb.jpg", page, fs::copy_options::overwrite_existing);
    scanJob->AddFile(buffer);
  }

  // The output step gets the job's own options and record, as it would after a real scan.
  const JobOptions options = scanJob->Options();
  ButtonCfg record = scanJob->Record();
  OutputContext context{record, options, hld, shell, {}};
  std::vector<std::u16string> pages = scanJob->TakeFiles();
  ProcessScannedFiles(pages, context);
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(save)) saved.push_back(entry.path().filename().string());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"receipt.jpg", "receipt_001.jpg"}));
}

// The hardware layer writes in the private folder, so a final name longer than its buffer still
// takes the page.
TEST_F(PageNames, AFinalNameLongerThanTheHardwareLayerTakesStillGetsThePage) {
  // A 250-character template makes the final path at least HLD_PATH_CHARS long (checked below),
  // while the private name the hardware layer gets still fits its buffer.
  const std::u16string name(250, u'n');
  ButtonCfg job = JobBuilder().Folder(folder.File("")).Template(name).Build();
  Begin(job);
  // The buffer is prefilled with a non-NUL character, so a leading NUL at the check below can only
  // come from the call emptying it.
  char16_t buffer[HLD_PATH_CHARS] = {u'x'};
  EXPECT_EQ(scanJob->GetNextFileName(buffer), 1);
  ASSERT_NE(buffer[0], u'\0');
  std::ofstream(U8(buffer)) << "page";
  scanJob->AddFile(buffer);
  const std::vector<std::u16string> pages = scanJob->TakeFiles();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], U16(folder.File("")) + name + u".jpg");
  EXPECT_GE(pages[0].size(), static_cast<std::size_t>(HLD_PATH_CHARS));
  // The bytes written under the short private name arrive under the long final name.
  EXPECT_EQ(ReadWholeFile(U8(pages[0])), "page");
}

TEST_F(PageNames, ThePageListKeepsArrivalOrderUntilHandedOut) {
  const std::string kept = folder.File("kept.jpg");
  std::ofstream(kept) << "x";
  // a.jpg does not exist on disk; AddFile still lists it, so the list does not depend on the file
  // being there.
  scanJob->AddFile(U16(folder.File("a.jpg")).c_str());
  scanJob->AddFile(U16(kept).c_str());
  // A null name is ignored: the list below holds only the two real entries.
  scanJob->AddFile(nullptr);
  EXPECT_EQ(scanJob->GetFiles(), (std::vector<std::u16string>{U16(folder.File("a.jpg")), U16(kept)}));
  // TakeFiles hands out the list and empties it, as the next check shows.
  EXPECT_EQ(scanJob->TakeFiles().size(), 2u);
  EXPECT_TRUE(scanJob->GetFiles().empty());

  scanJob->AddFile(U16(kept).c_str());
  // DeleteFiles removes the listed files from disk as well as emptying the list.
  scanJob->DeleteFiles();
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(scanJob->GetFiles().empty());
}

// Returns the sorted file names of folder; sorting makes comparisons independent of
// directory_iterator's unspecified order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PageNames, AnUnwritableSaveFolderSendsThePagesToThePicturesFolderAndSaysSoOnce) {
  // A folder whose parent is a file cannot be made.
  std::ofstream(folder.File("media")) << "x";
  const std::string save = folder.File("media/Scans");
  ButtonCfg job = JobBuilder().Folder(save).Template(u"p").Build();
  Begin(job, U16(folder.File("Bilder")));
  // Two pages are scanned so the notice can be seen for the first page and found empty for the
  // second: it is told once per job.
  for (int i = 0; i < 2; ++i) {
    char16_t buffer[HLD_PATH_CHARS];
    scanJob->GetNextFileName(buffer);
    scanJob->AddFile(buffer);
    const std::u16string notice = scanJob->TakeFolderNotice();
    if (i == 0) {
      EXPECT_NE(notice.find(U16(save)), std::u16string::npos) << U8(notice);
      EXPECT_NE(notice.find(U16(folder.File("Bilder"))), std::u16string::npos) << U8(notice);
    } else {
      EXPECT_TRUE(notice.empty()) << U8(notice);
    }
  }
  // Both pages reach the fallback folder with the usual numbering.
  EXPECT_EQ(Names(folder.File("Bilder")), (std::vector<std::string>{"p.jpg", "p_001.jpg"}));
}

TEST_F(PageNames, APageNeverFinishedLeavesNothingAndATakenNameIsNotOverwritten) {
  const std::string save = folder.File("Scans");
  ButtonCfg job = JobBuilder().Folder(save).Template(u"p").Build();
  Begin(job);
  char16_t unfinished[HLD_PATH_CHARS];
  char16_t finished[HLD_PATH_CHARS];
  scanJob->GetNextFileName(unfinished);
  scanJob->GetNextFileName(finished);
  std::ofstream(U8(finished)) << "page";
  // Another program takes the page's name while it is scanned.
  std::ofstream(save + "/p_001.jpg") << "theirs";
  scanJob->AddFile(finished);
  const std::vector<std::u16string> pages = scanJob->TakeFiles();
  ASSERT_EQ(pages.size(), 1u);
  // The page keeps its own content under another free name, and the other program's file is left
  // untouched.
  EXPECT_EQ(ReadWholeFile(U8(pages[0])), "page");
  EXPECT_EQ(ReadWholeFile(save + "/p_001.jpg"), "theirs");
  // A name that was handed out but never written or reported leaves no file behind.
  EXPECT_FALSE(fs::exists(U8(unfinished)));
  // Exactly two files: the other program's and the page.
  EXPECT_EQ(Names(save).size(), 2u);
}

// A name that cannot be had at all (a folder of that name) even when overwriting: the page takes
// the next free name instead of staying under a temporary name the next start would remove.
TEST_F(PageNames, APageWhoseNameIsAFolderTakesTheNextFreeName) {
  const std::string save = folder.File("Scans");
  ButtonCfg job = JobBuilder().Folder(save).Template(u"p").OverWrite(true).Build();
  Begin(job);
  char16_t buffer[HLD_PATH_CHARS];
  scanJob->GetNextFileName(buffer);
  std::ofstream(U8(buffer)) << "page";
  // The directory appears only after the name was handed out, so the clash is met when the page is
  // reported.
  fs::create_directory(save + "/p.jpg");
  scanJob->AddFile(buffer);
  const std::vector<std::u16string> pages = scanJob->TakeFiles();
  ASSERT_EQ(pages.size(), 1u);
  // The page moves on to the next numbered name instead of staying under its temporary name.
  EXPECT_EQ(U8(pages[0]), save + "/p_001.jpg");
  EXPECT_EQ(ReadWholeFile(U8(pages[0])), "page");
  EXPECT_EQ(Names(save), (std::vector<std::string>{"p.jpg", "p_001.jpg"}));
}

// The end of a job reaches the desktop through the shell the job was made with: no scan session
// exists here.
TEST(ScanJobEnd, OpensTheJobsFolderThroughItsOwnShell) {
  TestFolder folder;
  SetAppFolder(U16(folder.File("program") + "/"));
  FakeHardwareLayer hld;
  RecordingShell shell;
  JobOptions options;
  options.saveFolder = U16(folder.File("out"));
  options.openFolder = true;
  // FinishScanJob takes a shared pointer, so the job is made as one here.
  const auto job = std::make_shared<CScanJob>(hld, shell, options);
  FinishScanJob(job, true);
  EXPECT_TRUE(job->Ended());
  // The shell records every path it opens; exactly the job's save folder was opened.
  EXPECT_EQ(shell.opened, Paths{options.saveFolder});
}

TEST(LeftoverOutputs, OnlyTheProgramsOwnUnfinishedFilesGo) {
  TestFolder folder;
  TestFolder tmp;
  WithTempFolder inTmp(tmp.File(""));
  // A stamp of a process that has ended marks its part files as abandoned, while the stamp of the
  // live WriterProcess keeps that process's files.
  const std::string e = StampOfAnEndedProcess();
  const WriterProcess runningWriter(WriterProcess::Kind::kRunning);
  const std::string running = runningWriter.Stamp();
  // Removed names follow "<name>.<ext>.<stamp>-<six digits>.part", optionally followed by the same
  // extension again; the last entry nests one such name inside another.
  const std::vector<std::string> gone = {"doc.pdf." + e + "-123456.part",     "doc.tiff." + e + "-000001.part",
                                         "scan.jpg." + e + "-654321.part.jpg", "scan.png." + e + "-111111.part.png",
                                         "text.txt." + e + "-123456.part",     "text.rtf." + e + "-123456.part.rtf",
                                         "book.xlsx." + e + "-123456.part.xlsx",
                                         // The engine's document beside the output step's own name.
                                         "text.pdf." + e + "-111111.part.pdf." + e + "-222222.part.pdf"};
  // Kept names each break the pattern in one place: no stamp, an extension such as .doc, a
  // trailing .jpg after a png name, five digits, ".partial", a running process's stamp, or digits
  // with no stamp.
  const std::vector<std::string> kept = {"doc.pdf",
                                         "notes.doc." + e + "-123456.part",
                                         "scan.png." + e + "-111111.part.jpg",
                                         "doc.pdf." + e + "-12345.part",
                                         "movie.part",
                                         "doc.pdf." + e + "-123456.partial",
                                         "doc.pdf." + running + "-123456.part",
                                         "scan.jpg." + running + "-654321.part.jpg",
                                         "doc.pdf.123456.part"};
  for (const auto& name : gone) std::ofstream(folder.File(name)) << "half";
  for (const auto& name : kept) std::ofstream(folder.File(name)) << "mine";
  // The count is the 8 removed files, and a folder that does not exist in the list does not stop
  // the clean-up of the others.
  EXPECT_EQ(RemoveLeftoverOutputs({folder.File(""), folder.File("missing")}), static_cast<int>(gone.size()));
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(folder.File("")), expected);
}

// A second program folder started while the first one scans into the same save folder: its
// start-up clean-up leaves the pages the first one is writing, and every page arrives.
TEST(LeftoverOutputs, AProgramStartedWhileAnotherWritesLosesNoneOfItsPages) {
  TestFolder folder;
  const std::string save = folder.File("Scans");
  fs::create_directory(save);
  // ready tells the parent that the child has written its pages under temporary names; go lets the
  // child report them only after the parent's clean-up has run.
  int ready[2];
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child names and writes all four pages first, so they all sit under temporary names while
  // the parent cleans up.
  if (child == 0) {
    FakeHardwareLayer hld;
    RecordingShell shell;
    TwoLanguageCaptions captions;
    ButtonCfg job = JobBuilder().Folder(save).Template(u"page").Build();
    CScanJob scanJob(hld, shell, MakeJobOptions(job, captions, 0, {}), job);
    std::vector<std::u16string> named;
    for (int page = 0; page < 4; ++page) {
      char16_t buffer[HLD_PATH_CHARS];
      scanJob.GetNextFileName(buffer);
      std::ofstream(U8(buffer)) << "page " << page;
      named.emplace_back(buffer);
    }
    (void)!::write(ready[1], "x", 1);
    char byte = 0;
    (void)!::read(go[0], &byte, 1);
    // The pages are reported only after the parent's clean-up, so they must have survived it.
    for (const std::u16string& page : named) scanJob.AddFile(page.c_str());
    ::_exit(scanJob.TakeFiles().size() == 4 ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // At this moment all four of the child's pages are under temporary names, and none of them count
  // as leftovers.
  EXPECT_EQ(RemoveLeftoverOutputs({save}), 0) << "the other program's pages are not left over";
  (void)!::write(go[1], "x", 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(go[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // All four arrive, numbered in the order they were reported; the last one, page_003.jpg, holds
  // "page 3".
  EXPECT_EQ(Names(save), (std::vector<std::string>{"page.jpg", "page_001.jpg", "page_002.jpg", "page_003.jpg"}));
  EXPECT_EQ(ReadWholeFile(save + "/page_003.jpg"), "page 3");
}

// What a kill in the middle of writing leaves: nothing under a final name, and what is left
// under temporary names goes at the next start.
TEST(LeftoverOutputs, AWriterKilledMidwayLeavesNoFinalNameAndTheNextStartClearsUp) {
  TestFolder folder;
  const std::string save = folder.File("Scans");
  fs::create_directory(save);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // The child writes a four-page TIFF directly into the save folder before scanning, so the kill
    // below also leaves that output unfinished.
    auto tiff = TiffWriter::Create(save + "/batch.tiff", TiffCompression::Lzw, 80);
    for (int page = 0; tiff && page < 4; ++page) AppendPageToTiff(*tiff, Fixture("rgb.png"));
    FakeHardwareLayer hld;
    RecordingShell shell;
    TwoLanguageCaptions captions;
    ButtonCfg job = JobBuilder().Folder(save).Template(u"page").Build();
    CScanJob scanJob(hld, shell, MakeJobOptions(job, captions, 0, {}), job);
    char16_t buffer[HLD_PATH_CHARS];
    scanJob.GetNextFileName(buffer);
    // The page is cut to 200 bytes and flushed, so the data is on disk before the parent kills the
    // child.
    std::ofstream(U8(buffer)) << ReadWholeFile(Fixture("rgb.jpg")).substr(0, 200) << std::flush;
    (void)!::write(ready[1], "x", 1);
    // The child only waits here; the parent ends it with SIGKILL, so no destructor or handler
    // runs.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  // A finished file added after the kill must survive the clean-up.
  std::ofstream(save + "/earlier.jpg") << "finished";
  std::vector<std::string> left = Names(save);
  // The two entries are expected to be earlier.jpg and one .part name, which can only be the
  // unfinished TIFF, since the page went to the private folder.
  EXPECT_EQ(left.size(), 2u) << "the page is written in the private folder, not beside its name";
  for (const auto& name : left) EXPECT_TRUE(name == "earlier.jpg" || name.find(".part") != std::string::npos) << name;
  // Only that part file is removed.
  EXPECT_EQ(RemoveLeftoverOutputs({save}), 1);
  EXPECT_EQ(Names(save), std::vector<std::string>{"earlier.jpg"});
}


// name labels the instantiated case, format is the job's format caption, fixture is the image
// copied in as each page, and fault is how the save folder is spoiled.
struct FolderFault {
  const char* name;
  std::u16string format;
  const char* fixture;
  enum { kFull, kNoInode, kReadOnly } fault;
};

// Lets GoogleTest print a case by its label instead of its raw bytes.
void PrintTo(const FolderFault& c, std::ostream* os) { *os << c.name; }

class PagesOnAFullSaveFolder : public PageNames, public testing::WithParamInterface<FolderFault> {
 protected:
  // Names one page, writes fixture under that name as the hardware layer does, and reports it.
  void ScanPage(const char* fixture) {
    char16_t buffer[HLD_PATH_CHARS];
    scanJob->GetNextFileName(buffer);
    ASSERT_NE(buffer[0], u'\0') << "the hardware layer gets a name to write to";
    fs::copy_file(Fixture(fixture), U8(buffer), fs::copy_options::overwrite_existing);
    scanJob->AddFile(buffer);
    // The private paths are kept so the test can check at the end that none of them remain.
    written.push_back(U8(buffer));
  }

  std::vector<std::string> written;

  static void Spoil(SmallFileSystem& small, const FolderFault& c) {
    if (c.fault == FolderFault::kFull) small.FillDisk();
    if (c.fault == FolderFault::kNoInode) small.UseUpInodes();
    if (c.fault == FolderFault::kReadOnly) {
      ASSERT_TRUE(small.MakeReadOnly());
    }
  }

  // The files of folder other than what the test put there to fill it.
  static std::vector<std::string> Written(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : Names(folder))
      if (name != "filler" && !name.starts_with("inode")) names.push_back(name);
    return names;
  }
};

// The page reaches the fallback folder whole, nothing of it stays in the save folder or the
// private folder, and the notice names both folders.
TEST_P(PagesOnAFullSaveFolder, GoToThePicturesFolderAndTheNoticeSaysSo) {
  SmallFileSystem small(16, 16);
  REQUIRE_MOUNTED(small);
  const std::string save = small.File("Scans");
  // The save folder is made before the file system is spoiled, so it exists but cannot take any
  // page.
  ASSERT_EQ(::mkdir(save.c_str(), 0700), 0);
  Spoil(small, GetParam());
  const std::string pictures = folder.File("Pictures");
  // The pictures folder lies in the ordinary test folder, outside the spoiled file system.
  Begin(JobBuilder().Folder(save).Template(u"p").Format(GetParam().format).Build(), U16(pictures));
  ScanPage(GetParam().fixture);
  ScanPage(GetParam().fixture);
  const std::u16string notice = scanJob->TakeFolderNotice();
  const std::vector<std::u16string> pages = scanJob->TakeFiles();
  // No page, whole or partial, is left in the spoiled save folder.
  EXPECT_TRUE(Written(save).empty());
  ASSERT_EQ(pages.size(), 2u);
  for (const std::u16string& page : pages) {
    EXPECT_EQ(fs::path(U8(page)).parent_path(), fs::path(pictures)) << U8(page);
    // Each page arrives byte for byte as the fixture.
    EXPECT_EQ(ReadWholeFile(U8(page)), ReadWholeFile(Fixture(GetParam().fixture)));
  }
  EXPECT_EQ(Written(pictures).size(), 2u);
  EXPECT_NE(notice.find(U16(save)), std::u16string::npos) << U8(notice);
  EXPECT_NE(notice.find(U16(pictures)), std::u16string::npos) << U8(notice);
  EXPECT_TRUE(scanJob->TakeFolderNotice().empty()) << "told once";
  for (const std::string& page : written) EXPECT_FALSE(fs::exists(page)) << page;
}

// The six cases cover JPG, BMP and PNG pages against a full disk, no free inodes or a read-only
// folder, and each test is named by its label.
INSTANTIATE_TEST_SUITE_P(
    , PagesOnAFullSaveFolder,
    testing::Values(FolderFault{"jpg_full", u"JPG", "rgb.jpg", FolderFault::kFull},
                    FolderFault{"bmp_full", u"BMP", "rgb24.bmp", FolderFault::kFull},
                    FolderFault{"png_full", u"PNG", "rgb.png", FolderFault::kFull},
                    FolderFault{"jpg_no_inode", u"JPG", "rgb.jpg", FolderFault::kNoInode},
                    FolderFault{"png_no_inode", u"PNG", "rgb.png", FolderFault::kNoInode},
                    FolderFault{"bmp_read_only", u"BMP", "rgb24.bmp", FolderFault::kReadOnly}),
    [](const auto& c) { return std::string(c.param.name); });

// The pictures folder full as well: the documents folder takes the pages; with that full too
// they stay where they were written, and the notice says exactly where.
TEST_F(PageNames, PagesTheFallbackCannotTakeGoToTheDocumentsFolderElseStayWhereTheNoticeSays) {
  SmallFileSystem small(16, 16);
  REQUIRE_MOUNTED(small);
  SmallFileSystem smallPictures(16, 16);
  REQUIRE_MOUNTED(smallPictures);
  SmallFileSystem smallDocuments(16, 16);
  REQUIRE_MOUNTED(smallDocuments);
  // The save and pictures folders are full in both cases; the documents folder is filled only in
  // the second case, and since filling is never undone the case order matters.
  small.FillDisk();
  smallPictures.FillDisk();
  struct Case {
    const char* name;
    bool documentsFull;
  };
  for (const Case c : {Case{"documents_take_them", false}, Case{"every_folder_full", true}}) {
    SCOPED_TRACE(c.name);
    if (c.documentsFull) smallDocuments.FillDisk();
    // The builder is kept so the same configuration can be built twice for the job's options and
    // record.
    JobBuilder job = JobBuilder().Folder(small.Folder()).Template(u"p").Format(u"JPG");
    scanJob = std::make_unique<CScanJob>(
        hld, shell, MakeJobOptions(job.Build(), captions, 0, U16(smallPictures.Folder()), U16(smallDocuments.Folder())),
        job.Build());
    char16_t buffer[HLD_PATH_CHARS];
    scanJob->GetNextFileName(buffer);
    fs::copy_file(Fixture("rgb.jpg"), U8(buffer), fs::copy_options::overwrite_existing);
    scanJob->AddFile(buffer);
    const std::u16string notice = scanJob->TakeFolderNotice();
    const std::vector<std::u16string> pages = scanJob->TakeFiles();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ReadWholeFile(U8(pages[0])), ReadWholeFile(Fixture("rgb.jpg")));
    // When every folder is full, the page stays in the private temporary folder; otherwise it goes
    // to the documents folder.
    const std::string where = c.documentsFull ? temp_files::PrivateTempFolder() : smallDocuments.Folder() + "/";
    EXPECT_EQ(fs::path(U8(pages[0])).parent_path().string() + "/", where);
    std::string whereWithoutSlash = where;
    // The notice quotes the folder path, so the path without its trailing slash is followed by a
    // closing quote.
    whereWithoutSlash.pop_back();
    EXPECT_NE(notice.find(U16(whereWithoutSlash) + u"\""), std::u16string::npos) << U8(notice);
    EXPECT_NE(notice.find(U16(smallPictures.Folder())), std::u16string::npos) << U8(notice);
    // The wording shows whether the page was saved elsewhere or only kept where it was written.
    EXPECT_NE(notice.find(c.documentsFull ? u"kept in" : u"saved in"), std::u16string::npos) << U8(notice);
    // This case's page and reserved names are cleared before the next case fills the documents
    // folder.
    fs::remove(U8(pages[0]));
    GetFileNamer()->ForgetJobNames(scanJob.get());
  }
}

// The folder of a run that was killed before its pages were saved: at the next start its whole
// pages reach the pictures folder, a page cut short by the kill goes, and a running program's
// folder is left as it is.
TEST(StrandedPages, PagesOfADeadRunReachThePicturesFolderAndARunningOnesStay) {
  TestFolder folder;
  const std::string tmp = folder.File("tmp");
  fs::create_directory(tmp);
  // TMPDIR points at the test's own folder for the test's duration, so private run folders are
  // looked for there.
  const EnvGuard tmpdir("TMPDIR", tmp.c_str());
  // The folder carries the stamp of an ended process, so its run counts as dead.
  const std::string dead = tmp + "/Quillon-" + StampOfAnEndedProcess() + "-abcdef";
  fs::create_directory(dead);
  // Another program scans: a process of its own holds its folder's lock.
  const WriterProcess runningWriter(WriterProcess::Kind::kRunning);
  const std::string running = runningWriter.Folder();
  // Two whole pages, a JPEG cut to 300 bytes and an empty file: only the two whole ones should be
  // recovered.
  fs::copy_file(Fixture("rgb.jpg"), dead + "/QLaaaaaa.jpg");
  fs::copy_file(Fixture("rgb.png"), dead + "/QLbbbbbb.png");
  std::ofstream(dead + "/QLcccccc.jpg") << ReadWholeFile(Fixture("rgb.jpg")).substr(0, 300);
  std::ofstream(dead + "/QLdddddd.jpg");
  fs::copy_file(Fixture("rgb.jpg"), running + "/QLeeeeee.jpg");
  const std::string pictures = folder.File("Pictures");

  // The pictures folder is listed first and does not exist yet; the rescue creates it to hold the
  // pages.
  const std::u16string notice = RescueStrandedPages({U16(pictures), U16(folder.File("Documents"))});

  // The dead run's whole folder goes, including the cut and empty pages.
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_EQ(Names(running), std::vector<std::string>{"QLeeeeee.jpg"});
  const std::vector<std::string> recovered = Names(pictures);
  ASSERT_EQ(recovered.size(), 2u);
  // Recovered pages get a "Recovered_" prefix; their contents are compared after sorting because
  // the names do not show which page is which.
  for (const std::string& name : recovered) EXPECT_TRUE(name.starts_with("Recovered_")) << name;
  std::vector<std::string> contents = {ReadWholeFile(pictures + "/" + recovered[0]),
                                       ReadWholeFile(pictures + "/" + recovered[1])};
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {ReadWholeFile(Fixture("rgb.jpg")), ReadWholeFile(Fixture("rgb.png"))};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(contents, expected);
  EXPECT_NE(notice.find(u"2 pages"), std::u16string::npos) << U8(notice);
  EXPECT_NE(notice.find(U16(pictures)), std::u16string::npos) << U8(notice);
}

// A run killed right after an output was written, before it deleted the output's pages: the
// next start recovers no page that the written output holds, and every other page it keeps
// (an output that is not there, or that was at its name before the note, holds nothing).
TEST(StrandedPages, PagesOfAWrittenOutputAreNotRecoveredAgain) {
  TestFolder folder;
  const std::string tmp = folder.File("tmp");
  fs::create_directory(tmp);
  const EnvGuard tmpdir("TMPDIR", tmp.c_str());
  const std::string dead = tmp + "/Quillon-" + StampOfAnEndedProcess() + "-abcdef";
  fs::create_directory(dead);
  const std::string scans = folder.File("Scans");
  fs::create_directory(scans);
  // Copies a whole JPEG into the dead run's folder under name and returns its path.
  const auto page = [&](const char* name) {
    fs::copy_file(Fixture("rgb.jpg"), dead + "/" + name);
    return U16(dead + "/" + name);
  };
  // Writes the note listing an output's pages and moves it into the dead run's folder, where a
  // note of that run would lie.
  const auto noteInDeadRun = [&](const std::string& output, const std::vector<std::u16string>& pages) {
    const std::string note = NotePagesOfOutput(U16(output), pages);
    ASSERT_FALSE(note.empty());
    fs::rename(note, dead + "/" + fs::path(note).filename().string());
  };
  const std::string earlier = scans + "/earlier.tif";
  std::ofstream(earlier) << "at its name before the note";
  // Backdated by an hour, so this output was at its name before its note was written.
  fs::last_write_time(earlier, fs::file_time_type::clock::now() - std::chrono::hours(1));
  noteInDeadRun(scans + "/written.tif", {page("QLaaaaaa.jpg"), page("QLbbbbbb.jpg")});
  noteInDeadRun(scans + "/missing.pdf", {page("QLcccccc.jpg")});
  noteInDeadRun(earlier, {page("QLdddddd.jpg")});
  // Written after its note, so this output counts as written, and its two pages are not recovered.
  std::ofstream(scans + "/written.tif") << "written after its note";
  const std::string pictures = folder.File("Pictures");

  const std::u16string notice = RescueStrandedPages({U16(pictures)});

  EXPECT_FALSE(fs::exists(dead));
  // Two pages come back: one from missing.pdf, which never appeared, and one from earlier.tif,
  // which predates its note.
  EXPECT_EQ(Names(pictures).size(), 2u) << "the pages of the missing and of the earlier output";
  EXPECT_NE(notice.find(u"2 pages"), std::u16string::npos) << U8(notice);
}

TEST(StrandedPages, APageCutShortIsToldFromAWholeOne) {
  TestFolder folder;
  struct Case {
    const char* fixture;
    std::size_t keep;  // bytes kept; 0: the whole file
    bool complete;
  };
  for (const Case& c : {Case{"rgb.jpg", 0, true}, Case{"rgb.jpg", 500, false}, Case{"rgb.png", 0, true},
                        Case{"rgb.png", 100, false}, Case{"rgb24.bmp", 0, true}, Case{"rgb24.bmp", 100, false}}) {
    const std::string whole = ReadWholeFile(Fixture(c.fixture));
    const std::string page = folder.File("page");
    // Truncating on each open means a short case never keeps bytes from an earlier, longer one.
    std::ofstream(page, std::ios::binary | std::ios::trunc) << (c.keep == 0 ? whole : whole.substr(0, c.keep));
    // Each whole fixture counts as complete, and each one cut to 500 or 100 bytes does not.
    EXPECT_EQ(PageFileComplete(page), c.complete) << c.fixture << " " << c.keep;
  }
}

}  // namespace
