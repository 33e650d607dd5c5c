/*
 * Runs the output step of a scan job, CSaveType, against fakes and real files, and checks what it
 * leaves behind: files in the save folder or its fallbacks, its page and output lists, files
 * opened, mailed or started, log lines, and the status notices reported. OutputStep wires an
 * OutputContext to the fixture's job settings, options, fake hardware layer, recording shell and
 * deferred queue, plus recorders for posted and reported codes. Use settles the options from the
 * settings; Run then makes a new CSaveType, gives it the pages and calls Save. Other tests use a
 * small filesystem to fill up the save folder, or make it read-only, and check the fallback
 * folders and the notices.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <ostream>
#include <cstdint>
#include <cstdlib>

#include <tiffio.h>

#include "CSaveType.h"
#include "output/core/CFileNamer.h"
#include "SmallFileSystem.h"
#include "TempFiles.h"
#include "DeferredOutFiles.h"
#include "output/image/ImageReader.h"
#include "OutputTestKit.h"
#include "ProcessScannedFiles.h"
#include "TestFolder.h"
#include "WindowMessages.h"
#include "output/core/ZvConvertLoader.h"

namespace fs = std::filesystem;

namespace {


// The installed converter library; tests that remove it put this path back into the context.
const std::string kConverter = std::string(QUILLON_DIST_DIR) + "/ReRuvevur2.so";

class OutputStep : public testing::Test {
 protected:
  void SetUp() override {
    // The context points at the fixture's queue; a test that points it at another queue must point
    // it back.
    context.deferred = &deferred;
    fs::create_directory(folder.Path() / "pages");
    // Each reported code and its text are kept in order, so a test can check that exactly one
    // notice came.
    context.reportStatus = [this](int code, const std::u16string& detail) { reported.emplace_back(code, detail); };
  }

  // Copies fixtures in as page files named as temporary pages are.
  Paths Pages(std::initializer_list<const char*> fixtures) {
    // Each copy is named QL<n>.jpg whatever the fixture's format, with n counting from 0 within
    // this call, so a PNG fixture arrives with a .jpg name unless the test renames it.
    Paths pages;
    for (const char* name : fixtures)
      pages.push_back(U16(CopyFixture(name, folder.Path() / "pages", "QL" + std::to_string(pages.size()) + ".jpg")));
    return pages;
  }

  // The save folder with a trailing slash; tests that need another folder build their own
  // JobBuilder.
  JobBuilder Job() { return JobBuilder().Folder(save + "/"); }

  // The job's settings and the options its start settles on.
  void Use(const ButtonCfg& settings) {
    job = settings;
    // The options read the settings through the captions; an empty pictures or documents path here
    // means there is no such folder to fall back on.
    options = MakeJobOptions(job, captions, 0, U16(pictures), U16(documents));
  }

  // Runs the output step on the pages as the end of a job does; the object stays for checks.
  CSaveType& Run(const ButtonCfg& settings, const Paths& pages) {
    Use(settings);
    // Each call replaces the previous CSaveType, so a reference returned by an earlier Run must
    // not be used after the next one.
    output = std::make_unique<CSaveType>(context);
    output->m_vecScanFiles = pages;
    output->Save();
    return *output;
  }

  // A save folder and a fallback folder that take no file; returns the save folder.
  std::string FillSaveFolderAndFallback(SmallFileSystem& small, SmallFileSystem& smallPictures) {
    // The folder is made before the disk is filled, since a full disk may not take it.
    const std::string scans = small.File("Scans");
    EXPECT_EQ(::mkdir(scans.c_str(), 0700), 0);
    small.FillDisk();
    smallPictures.FillDisk();
    // The full second disk becomes the fallback folder for the next Use.
    pictures = smallPictures.Folder();
    return scans;
  }

  Paths SavedFiles() const { return FilesIn(save); }
  std::u16string Saved(const std::string& name) const { return U16(save + "/" + name); }

  static int TiffPages(const std::u16string& path) {
    TIFF* tiff = TIFFOpen(U8(path).c_str(), "r");
    // -1 when the file is not a readable TIFF, so it cannot be mistaken for a page count.
    if (!tiff) return -1;
    const int pages = TIFFNumberOfDirectories(tiff);
    TIFFClose(tiff);
    return pages;
  }

  TestFolder folder;
  // Declared after folder, so it is built from it.
  const std::string save = folder.File("Scans");
  // The job's fallback folder and its last resort; none unless a test sets one.
  std::string pictures;
  std::string documents;
  // The fake hardware layer; tests set its email result and read the calls it got, with the files
  // and address it was given.
  FakeHardwareLayer hld;
  TwoLanguageCaptions captions;
  RecordingShell shell;
  LogCapture log;
  ButtonCfg job{};
  JobOptions options;
  // The job's own queue of its cancel flow.
  DeferredOutFiles deferred;
  std::vector<std::pair<int, int>> posted;
  // Built after every member it is given, because members are initialised in declaration order;
  // each posted code and value is recorded.
  OutputContext context{
      job, options, hld, shell, [this](int code, int value) { posted.emplace_back(code, value); }, kConverter};
  std::unique_ptr<CSaveType> output;
  std::vector<std::pair<int, std::u16string>> reported;
};

TEST_F(OutputStep, AnEmptyPageListMakesNothingAndStillReportsTheBatchDone) {
  // An earlier job's output is already in the queue, and an empty run must leave it there.
  deferred.Add(u"/earlier/output.pdf");
  Use(Job().Format(u"PDF").Build());
  Paths none;
  // With no pages nothing is made, yet the batch-done post with 1 is sent exactly once.
  EXPECT_EQ(ProcessScannedFiles(none, context), 0);
  EXPECT_EQ(posted, (std::vector<std::pair<int, int>>{{UPDATE_PAGE_DONE, 1}}));
  EXPECT_EQ(deferred.Copy(), Paths{u"/earlier/output.pdf"});
  EXPECT_TRUE(SavedFiles().empty());
}

TEST_F(OutputStep, TheHandOffEmptiesTheListAndMarksOcrJobs) {
  // RTF to the OCR destination with the text layer off; the hand-off turns the text layer on.
  Use(Job().Format(u"RTF").Destination(kDestOcr).OcrText(false).Build());
  Paths pages = Pages({"rgb.jpg"});
  const Paths copy = pages;
  // ProcessScannedFiles takes the pages and leaves the caller's list empty; a copy is kept to
  // check the files.
  ProcessScannedFiles(pages, context);
  EXPECT_TRUE(pages.empty());
  EXPECT_TRUE(options.ocrText) << "the OCR destination settles on a text layer";
  EXPECT_TRUE(AllExist(copy)) << "without an OCR engine the pages stay as they are";
  // Without an OCR engine the conversion result is -95, and the log records it.
  EXPECT_TRUE(log.Contains("ConvertToFile failed, result=-95"));
}

TEST_F(OutputStep, JpegPagesAreTheirOwnOutputsOpenedTogetherAtTheEnd) {
  const Paths pages = Pages({"rgb.jpg", "grey.jpg"});
  CSaveType& out = Run(Job().Format(u"JPG").OpenImage(true).Build(), pages);
  // JPEG pages need no conversion: the outputs are the page files themselves, and all of them are
  // opened together at the end.
  EXPECT_EQ(out.m_vecOutFiles, pages);
  EXPECT_EQ(shell.opened, pages);
  EXPECT_TRUE(AllExist(pages));
}

TEST_F(OutputStep, JpegPagesOfAnotherFormatAreConvertedAndAFailureIsNotListed) {
  Paths pages = Pages({"rgb.png", "not-an-image.jpg"});
  // Real extensions, so the saver sees a PNG page and a .bmp page whose content is not an image.
  fs::rename(U8(pages[0]), U8(pages[0]) + ".png");
  fs::rename(U8(pages[1]), U8(pages[1]) + ".bmp");
  pages = {pages[0] + u".png", pages[1] + u".bmp"};
  CSaveType& out = Run(Job().Format(u"JPG").Template(u"conv").Build(), pages);
  // Only the PNG page is converted, under the template name; the unreadable page produces no
  // output and no empty file.
  EXPECT_EQ(out.m_vecOutFiles, Paths{Saved("conv.jpg")});
  EXPECT_EQ(DetectImageFormat(U8(Saved("conv.jpg"))), ImageFormat::Jpeg);
  EXPECT_EQ(SavedFiles(), Paths{Saved("conv.jpg")}) << "no empty file for the unreadable page";
  EXPECT_TRUE(AllExist(pages));
  EXPECT_TRUE(log.Contains("SaveJPEG"));
}

TEST_F(OutputStep, DuringAPendingCancelOutputsAreQueuedNotOpened) {
  // With a cancel pending, outputs are added to the queue for the keep-or-discard answer instead
  // of being opened.
  deferred.SetCancelPending(true);
  const Paths pages = Pages({"rgb.jpg", "grey.jpg"});
  Run(Job().Format(u"JPG").OpenImage(true).Build(), pages);
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_EQ(deferred.Copy(), pages);
}

TEST_F(OutputStep, BmpAndPngPagesAreQueuedLikeEveryOutputDuringAPendingCancel) {
  deferred.SetCancelPending(true);
  const Paths pages = Pages({"rgb24.bmp", "rgb.png"});
  Run(Job().Format(u"PNG-Bild").OpenImage(true).Build(), pages);
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_EQ(deferred.Copy(), pages);
}

// Nothing leaves before the keep-or-discard answer of a cancelled job, and nothing after a discard.
TEST_F(OutputStep, ACancelledJobDeliversOnlyAfterTheKeepAnswer) {
  // Each destination is run with each answer, four runs sharing the fixture's fakes, which are
  // reset at the start of each run.
  const ScanDestination destinations[] = {kDestEmail, kDestApplication};
  for (const ScanDestination destination : destinations) {
    for (const bool keep : {true, false}) {
      SCOPED_TRACE(testing::Message() << "destination " << destination << (keep ? " kept" : " discarded"));
      hld.emailCalls = 0;
      shell.started.clear();
      deferred.SetCancelPending(true);
      // The value stays -1 if the answer is never asked for, so the check for 0 also proves it was
      // asked.
      int delivered = -1;
      // The answer counts what had been delivered at the moment it was asked, clears the pending
      // cancel, and answers keep or discard.
      context.answerCancel = [&] {
        delivered = hld.emailCalls + static_cast<int>(shell.started.size());
        deferred.SetCancelPending(false);
        return keep;
      };
      Run(Job().Format(u"JPG").Destination(destination).Application("/bin/true").Build(), Pages({"rgb.jpg"}));
      EXPECT_EQ(delivered, 0) << "asked before anything was delivered";
      // Kept gives one mail or one started program; discarded gives none.
      EXPECT_EQ(hld.emailCalls + static_cast<int>(shell.started.size()), keep ? 1 : 0);
    }
  }
}

// The discard answer deletes what the queue holds: every file the job left must be in it.
TEST_F(OutputStep, DuringAPendingCancelEveryFileOfTheJobIsQueuedWhateverTheFormat) {
  const char* formats[] = {"JPG", "BMP", "PNG", "TIFF", "Multi-page TIFF", "PDF", "Multi-page PDF"};
  for (const char* format : formats) {
    // A fresh queue for each format, so files from earlier formats cannot match.
    DeferredOutFiles queue;
    queue.SetCancelPending(true);
    context.deferred = &queue;
    const Paths pages = Pages({"rgb.jpg", "grey.jpg"});
    Run(Job().Template(u"d").Format(U16(format)).Compression(u"LZW").Build(), pages);
    // What the job left: the saved outputs plus any page files still on disk.
    Paths left = SavedFiles();
    for (const std::u16string& page : pages)
      if (Exists(page)) left.push_back(page);
    Paths queued = queue.TakeAll();
    std::sort(left.begin(), left.end());
    // Both lists are sorted because the order of the queue is not checked.
    std::sort(queued.begin(), queued.end());
    EXPECT_FALSE(left.empty()) << format;
    EXPECT_EQ(queued, left) << format;
    // Removed so the next format starts with an empty save folder.
    for (const std::u16string& path : left) fs::remove(U8(path));
  }
  // Back to the fixture's queue, since the local one ends with the loop.
  context.deferred = &deferred;
}

// One TIFF setting: the format and compression captions, the file names expected in the save
// folder, the number of pages in each file, and the libtiff compression tag each file must carry.
struct TiffCase {
  std::u16string format;
  std::u16string compression;
  Paths expectedNames;
  int pagesPerFile;
  uint16_t code;
};

// Names the case in test listings (the default prints the raw bytes, pointers included).
void PrintTo(const TiffCase& c, std::ostream* os) { *os << U8(c.format) << " / " << U8(c.compression); }

class TiffOutputs : public OutputStep, public testing::WithParamInterface<TiffCase> {};

// The same template three times: each single-page file is named after the previous one was
// made, so the counter runs; a multi-page LZW file takes the extension "tiff".
TEST_P(TiffOutputs, WriteTheNamedFilesAndDeleteThePages) {
  const TiffCase& c = GetParam();
  // Three pages give three single-page files or one three-page file.
  const Paths pages = Pages({"rgb.jpg", "grey.jpg", "cmyk.jpg"});
  CSaveType& out = Run(Job().Template(u"doc").Format(c.format).Compression(c.compression).Build(), pages);
  Paths expected;
  for (const auto& name : c.expectedNames) expected.push_back(Saved(U8(name)));
  // SavedFiles is sorted, and "." sorts before "_", so doc.tif comes before doc_001.tif, as in the
  // expected lists.
  EXPECT_EQ(SavedFiles(), expected);
  // The outputs take the place of the pages in the scan list.
  EXPECT_EQ(out.m_vecScanFiles, expected);
  for (const auto& file : expected) {
    EXPECT_EQ(TiffPages(file), c.pagesPerFile) << U8(file);
    TIFF* tiff = TIFFOpen(U8(file).c_str(), "r");
    uint16_t code = 0;
    // Reads the compression tag back from the first directory of each file.
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &code);
    TIFFClose(tiff);
    EXPECT_EQ(code, c.code);
  }
  // Pages that went into a TIFF are deleted.
  EXPECT_TRUE(NoneExist(pages));
}

// A multi-page LZW TIFF takes .tiff and every other case takes .tif; the last two cases use
// captions of another shipped language and must lead to the same settings.
INSTANTIATE_TEST_SUITE_P(
    Formats, TiffOutputs,
    testing::Values(
        TiffCase{u"TIFF", u"LZW", {u"doc.tif", u"doc_001.tif", u"doc_002.tif"}, 1, COMPRESSION_LZW},
        TiffCase{u"TIFF", u"None", {u"doc.tif", u"doc_001.tif", u"doc_002.tif"}, 1, COMPRESSION_NONE},
        TiffCase{u"Multi-page TIFF", u"LZW", {u"doc.tiff"}, 3, COMPRESSION_LZW},
        TiffCase{u"Multi-page TIFF", u"JPEG", {u"doc.tif"}, 3, COMPRESSION_JPEG},
        // captions of another shipped language
        TiffCase{u"Mehrseitiges TIFF", u"Keine", {u"doc.tif"}, 3, COMPRESSION_NONE},
        TiffCase{u"TIFF", u"JPEG-Kompression", {u"doc.tif", u"doc_001.tif", u"doc_002.tif"}, 1, COMPRESSION_JPEG}));

TEST_F(OutputStep, AnUnreadablePageIsKeptAndHandedOnWithTheTiffs) {
  // truncated.jpg is the second page, so the first and third pages make s.tif and s_001.tif; the
  // counter skips no number for the bad page.
  const Paths pages = Pages({"rgb.jpg", "truncated.jpg", "grey.jpg"});
  CSaveType& single = Run(Job().Template(u"s").Format(u"TIFF").Build(), pages);
  EXPECT_EQ(SavedFiles(), (Paths{Saved("s.tif"), Saved("s_001.tif")})) << "no empty file for the bad page";
  // The kept page is handed on after the outputs, so later steps still see it.
  EXPECT_EQ(single.m_vecScanFiles, (Paths{Saved("s.tif"), Saved("s_001.tif"), pages[1]}));
  EXPECT_FALSE(Exists(pages[0]));
  EXPECT_TRUE(Exists(pages[1]));
  EXPECT_TRUE(log.Contains("page kept"));
}

TEST_F(OutputStep, AMultiPageTiffLeavesOutAnUnreadablePage) {
  // Of three pages, two go into m.tiff; the bad page stays and follows the TIFF in the scan list.
  const Paths pages = Pages({"rgb.jpg", "not-an-image.jpg", "grey.jpg"});
  CSaveType& out = Run(Job().Template(u"m").Format(u"Multi-page TIFF").Build(), pages);
  EXPECT_EQ(TiffPages(Saved("m.tiff")), 2);
  EXPECT_EQ(out.m_vecScanFiles, (Paths{Saved("m.tiff"), pages[1]}));
  EXPECT_TRUE(Exists(pages[1]));
  EXPECT_FALSE(Exists(pages[0]));
}

TEST_F(OutputStep, SingleTiffsOpenOneByOneUnlessACancelIsPending) {
  const Paths pages = Pages({"rgb.jpg", "grey.jpg"});
  // Single TIFFs are opened one by one; the multi-page run below is queued instead, because a
  // cancel is pending.
  Run(Job().Template(u"o").Format(u"TIFF").OpenImage(true).Build(), pages);
  EXPECT_EQ(shell.opened, (Paths{Saved("o.tif"), Saved("o_001.tif")}));

  shell.opened.clear();
  deferred.SetCancelPending(true);
  // The pages are copied again under the same QL names, since the first run deleted them.
  Run(Job().Template(u"o").Format(u"Multi-page TIFF").OpenImage(true).Build(), Pages({"rgb.jpg"}));
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_EQ(deferred.Copy(), Paths{Saved("o.tiff")}) << "queued for the answer like every output";
}

TEST_F(OutputStep, SinglePagePdfsOnePerPageInPageOrder) {
  // rgb.png arrives as QL2.jpg and still becomes the third PDF.
  const Paths pages = Pages({"rgb.jpg", "grey.jpg", "rgb.png"});
  CSaveType& out = Run(Job().Template(u"p").Format(u"PDF").OpenImage(true).Build(), pages);
  const Paths pdfs = {Saved("p.pdf"), Saved("p_001.pdf"), Saved("p_002.pdf")};
  EXPECT_EQ(out.m_vecOutFiles, pdfs);
  EXPECT_EQ(out.m_vecScanFiles, pdfs);
  EXPECT_EQ(shell.opened, pdfs);
  EXPECT_TRUE(NoneExist(pages));
  // The grey JPEG page goes into p_001.pdf as DCT data.
  EXPECT_EQ(ReadWholeFile(U8(Saved("p_001.pdf"))).find("/DCTDecode") != std::string::npos, true);
  // The log line names the first PDF made.
  EXPECT_TRUE(log.Contains("ConvertToPDF succeed," + U8(Saved("p.pdf"))));
}

TEST_F(OutputStep, AMultiPagePdfHoldsEveryPageAndIsQueuedDuringAPendingCancel) {
  deferred.SetCancelPending(true);
  const Paths pages = Pages({"rgb.jpg", "grey.jpg", "cmyk.jpg"});
  // Multi-page PDF chosen by another language's caption; /Count 3 in the page tree shows that all
  // three pages are in the one file.
  CSaveType& out = Run(Job().Template(u"all").Format(u"Mehrseitiges PDF").OpenImage(true).Build(), pages);
  EXPECT_EQ(out.m_vecOutFiles, Paths{Saved("all.pdf")});
  EXPECT_EQ(deferred.Copy(), Paths{Saved("all.pdf")});
  EXPECT_TRUE(shell.opened.empty());
  const std::string pdf = ReadWholeFile(U8(Saved("all.pdf")));
  EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
}

TEST_F(OutputStep, AFailedPdfKeepsItsPages) {
  // One page is not an image, so the whole PDF fails: no output, no file, and both pages kept.
  const Paths pages = Pages({"rgb.jpg", "not-an-image.jpg"});
  CSaveType& out = Run(Job().Template(u"f").Format(u"Multi-page PDF").Build(), pages);
  EXPECT_TRUE(out.m_vecOutFiles.empty());
  EXPECT_EQ(out.m_vecScanFiles, pages);
  EXPECT_TRUE(AllExist(pages));
  EXPECT_TRUE(SavedFiles().empty());
  EXPECT_TRUE(log.Contains("ConvertToPDF failed, result="));
}

TEST_F(OutputStep, AMissingConverterKeepsThePagesAndIsTriedAgain) {
  // A test run before this one in the same process may have loaded the converter.
  DeleteConvertHelper();
  // A path inside a folder that does not exist, so loading fails.
  context.convertLibrary = folder.File("empty-program-folder/ReRuvevur2.so");
  const Paths pages = Pages({"rgb.jpg"});
  CSaveType& out = Run(Job().Format(u"PDF").Build(), pages);
  EXPECT_EQ(out.m_vecScanFiles, pages);
  EXPECT_TRUE(AllExist(pages));
  EXPECT_TRUE(log.Contains("Load ReRuvevur2.so failed."));
  EXPECT_TRUE(log.Contains("CSaveType::SavePDF(IsMultiPage=0), EnsureLoadZvConvert failed"));

  // The real library again: loading is tried again on the next save and is not given up after the
  // first failure.
  context.convertLibrary = kConverter;
  // The pages from the failed run are still on disk and are used again.
  Run(Job().Template(u"late").Format(u"PDF").Build(), pages);
  EXPECT_EQ(SavedFiles(), Paths{Saved("late.pdf")});
}

TEST_F(OutputStep, OcrFormatsAndTextPdfsLeaveThePagesAsTheyAre) {
  // XLSX, TXT, and PDF with a text layer are left to OCR; the output step makes no file and keeps
  // the pages.
  for (const char16_t* format : {u"XLSX", u"TXT", u"PDF"}) {
    const Paths pages = Pages({"rgb.jpg"});
    CSaveType& out = Run(Job().Format(format).OcrText(true).Build(), pages);
    EXPECT_EQ(out.m_vecScanFiles, pages) << U8(format);
    EXPECT_TRUE(AllExist(pages));
  }
  EXPECT_TRUE(SavedFiles().empty());
}

TEST_F(OutputStep, AnUnknownFormatCaptionSendsThePagesThemselves) {
  const Paths pages = Pages({"rgb.jpg", "grey.jpg"});
  // A caption the settings do not know: the pages themselves are mailed, joined by ";".
  Run(Job().Format(u"Format inconnu").Destination(kDestEmail).Build(), pages);
  EXPECT_EQ(hld.lastFiles, pages[0] + u";" + pages[1]);
}

TEST_F(OutputStep, EmailCarriesTheOutputsJoinedBySemicolons) {
  Run(Job().Template(u"one").Format(u"PDF").Destination(kDestEmail).Build(), Pages({"rgb.jpg"}));
  // No address was set, so an empty one is passed on.
  EXPECT_EQ(hld.lastFiles, Saved("one.pdf"));
  EXPECT_EQ(hld.lastAddress, u"");

  CSaveType& three = Run(Job().Template(u"t").Format(u"TIFF").Destination(kDestEmail).Build(),
                         Pages({"rgb.jpg", "grey.jpg", "rgb.png"}));
  EXPECT_EQ(hld.lastFiles, Saved("t.tif") + u";" + Saved("t_001.tif") + u";" + Saved("t_002.tif"));
  // SendToEmail returns 1 when the hardware layer reports success and 0 for a failing result such
  // as -7.
  EXPECT_EQ(three.SendToEmail(), 1);
  hld.emailResult = -7;
  EXPECT_EQ(three.SendToEmail(), 0);
}

TEST_F(OutputStep, TheApplicationGetsOneArgumentPerOutput) {
  const Paths pages = Pages({"rgb.jpg", "grey.jpg", "cmyk.jpg"});
  // One program start with each PDF as its own argument, in page order.
  Run(Job().Template(u"a").Format(u"PDF").Destination(kDestApplication).Application("/usr/bin/viewer").Build(), pages);
  ASSERT_EQ(shell.started.size(), 1u);
  EXPECT_EQ(U8(shell.started[0].program), "/usr/bin/viewer");
  EXPECT_EQ(shell.started[0].arguments, (Paths{Saved("a.pdf"), Saved("a_001.pdf"), Saved("a_002.pdf")}));

  shell.started.clear();
  const Paths bmp = Pages({"rgb24.bmp"});
  // BMP pages are kept as they are and passed as the arguments.
  Run(Job().Format(u"BMP").Destination(kDestApplication).Application("gimp").Build(), bmp);
  ASSERT_EQ(shell.started.size(), 1u);
  EXPECT_EQ(shell.started[0].arguments, bmp) << "without outputs the pages are passed";

  shell.started.clear();
  // With no application set, nothing starts, and notice 238 names the folder the pages are in.
  Run(Job().Format(u"BMP").Destination(kDestApplication).Build(), bmp);
  EXPECT_TRUE(shell.started.empty());
  ASSERT_EQ(reported.size(), 1u) << "a job without its application is told";
  EXPECT_EQ(reported[0].first, 238);
  EXPECT_NE(reported[0].second.find(U16(folder.Path().string() + "/pages")), std::u16string::npos)
      << U8(reported[0].second);
}

TEST_F(OutputStep, DeleteSourceFilesPrefersTheOutputs) {
  const Paths pages = Pages({"rgb.jpg", "grey.jpg"});
  CSaveType out(context);
  // With both lists filled, only the outputs are deleted: pages[1] goes, pages[0] stays, and both
  // lists end up empty.
  out.m_vecScanFiles = pages;
  out.m_vecOutFiles = {pages[1]};
  EXPECT_TRUE(out.DeleteSourceFiles());
  EXPECT_TRUE(Exists(pages[0]));
  EXPECT_FALSE(Exists(pages[1]));
  EXPECT_TRUE(out.m_vecScanFiles.empty());
  EXPECT_TRUE(out.m_vecOutFiles.empty());
}

// Pages where the scan leaves them: in the private temporary folder.
Paths PrivatePages(std::initializer_list<const char*> fixtures, const std::string& extension) {
  Paths pages;
  for (const char* name : fixtures) {
    const std::string temporary = temp_files::PrivateTempFolder();
    // Each copy is named QLtest<n> with the given extension, with n counting from 0.
    pages.push_back(U16(CopyFixture(name, temporary, "QLtest" + std::to_string(pages.size()) + extension)));
  }
  return pages;
}

Paths FilesIn(const std::string& folder) {
  Paths files;
  // A folder that does not exist counts as empty, not as an error.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(U16(entry.path().string()));
  // Sorted so that lists compare in a stable order.
  std::sort(files.begin(), files.end());
  return files;
}

// One format whose save fails: its caption, the extension of its pages, and the output extension
// and count expected from two pages.
struct FailingFormat {
  const char* name;
  std::u16string format;
  std::string pageExtension;
  const char* outputExtension;
  std::size_t outputs;  // of the two pages
};

void PrintTo(const FailingFormat& c, std::ostream* os) { *os << c.name; }

class FullSaveFolder : public OutputStep, public testing::WithParamInterface<FailingFormat> {};

// Pages in an output of every one that is a TIFF, holds no page when it is no TIFF.
int TiffPagesIn(const Paths& outputs) {
  int pages = 0;
  for (const std::u16string& output : outputs) {
    TIFF* tiff = TIFFOpen(U8(output).c_str(), "r");
    // Files that are not TIFFs add no pages.
    if (tiff == nullptr) continue;
    pages += TIFFNumberOfDirectories(tiff);
    TIFFClose(tiff);
  }
  return pages;
}

// A save folder that can be written but fills up: nothing half-written is left under any name,
// the output is made in its own format in the fallback folder, which is the folder the job
// opens, and the user is told which folder failed and where the files are.
TEST_P(FullSaveFolder, MakesTheOutputInItsOwnFormatInTheFallbackAndSaysSo) {
  SmallFileSystem small(64, 16);
  REQUIRE_MOUNTED(small);
  const std::string scans = small.File("Scans");
  // The folder is made before the disk is filled, so the job finds it present and fails only when
  // writing.
  ASSERT_EQ(::mkdir(scans.c_str(), 0700), 0);
  small.FillDisk();
  // The fallback folder is on the ordinary disk and has not been made yet.
  pictures = folder.File("Pictures");
  const Paths pages = PrivatePages({"rgb.png", "grey.png"}, GetParam().pageExtension);

  CSaveType& out = Run(
      JobBuilder().Folder(scans + "/").Template(u"doc").Format(GetParam().format).Compression(u"None").Build(), pages);

  // Nothing is left in the save folder, not even a partial file.
  EXPECT_TRUE(FilesIn(scans).empty());
  // The JPEG saver leaves its pages of another format as it does in any folder.
  if (GetParam().format != u"JPG") {
    EXPECT_TRUE(NoneExist(pages)) << "every page is in an output";
  }
  const Paths made = FilesIn(pictures);
  // Two pages give two single-page outputs or one multi-page output.
  ASSERT_EQ(made.size(), GetParam().outputs);
  const std::string extension = GetParam().outputExtension;
  for (const std::u16string& path : made) EXPECT_TRUE(path.ends_with(U16(extension))) << U8(path);
  if (extension == ".tif") {
    // Either two single-page TIFFs or one TIFF of two pages: two pages in total.
    EXPECT_EQ(TiffPagesIn(made), 2);
  }
  if (extension == ".pdf" && made.size() == 1) {
    EXPECT_NE(ReadWholeFile(U8(made[0])).find("/Count 2"), std::string::npos);
  }
  // The scan list holds the outputs, one entry for each.
  EXPECT_EQ(out.m_vecScanFiles.size(), made.size());
  EXPECT_EQ(U8(context.outputFolder), pictures + "/") << "the folder opened is the one that holds the output";
  ASSERT_EQ(reported.size(), 1u);
  // One notice, code 232, naming both the folder that failed and the fallback.
  EXPECT_EQ(reported[0].first, 232);
  EXPECT_NE(reported[0].second.find(U16(scans)), std::u16string::npos) << U8(reported[0].second);
  EXPECT_NE(reported[0].second.find(U16(pictures)), std::u16string::npos) << U8(reported[0].second);
}

INSTANTIATE_TEST_SUITE_P(, FullSaveFolder,
                         testing::Values(FailingFormat{"jpeg_of_png_pages", u"JPG", ".png", ".jpg", 2},
                                         FailingFormat{"single_tiff", u"TIFF", ".jpg", ".tif", 2},
                                         FailingFormat{"multi_page_tiff", u"Multi-page TIFF", ".jpg", ".tif", 1},
                                         FailingFormat{"single_pdf", u"PDF", ".jpg", ".pdf", 2},
                                         FailingFormat{"multi_page_pdf", u"Multi-page PDF", ".jpg", ".pdf", 1}),
                         [](const auto& c) { return std::string(c.param.name); });

// Without its converter a PDF job keeps the pages as images in the save folder and says why.
TEST_F(OutputStep, AMissingConverterPutsThePagesInTheSaveFolderAndSaysSo) {
  DeleteConvertHelper();
  // The converter is unloaded and pointed at a path that does not exist.
  context.convertLibrary = folder.File("empty-program-folder/ReRuvevur2.so");
  const Paths pages = PrivatePages({"rgb.jpg", "grey.jpg"}, ".jpg");
  CSaveType& out = Run(Job().Template(u"doc").Format(u"Multi-page PDF").Build(), pages);
  // The pages move out of the private folder into the save folder under the template name.
  EXPECT_TRUE(NoneExist(pages)) << "no page stays in the private folder";
  EXPECT_EQ(SavedFiles(), (Paths{Saved("doc.jpg"), Saved("doc_001.jpg")}));
  EXPECT_EQ(out.m_vecScanFiles, SavedFiles());
  ASSERT_EQ(reported.size(), 1u);
  // Notice 239 names the library that could not be loaded and the save folder.
  EXPECT_EQ(reported[0].first, 239);
  EXPECT_NE(reported[0].second.find(u"ReRuvevur2.so"), std::u16string::npos) << U8(reported[0].second);
  EXPECT_NE(reported[0].second.find(U16(save)), std::u16string::npos) << U8(reported[0].second);
  // Unloaded again so later tests do not start from this failed load.
  DeleteConvertHelper();
}

TEST_F(OutputStep, WithoutAFallbackThePagesStayAndTheMessageSaysWhere) {
  SmallFileSystem small(64, 16);
  REQUIRE_MOUNTED(small);
  const std::string scans = small.File("Scans");
  ASSERT_EQ(::mkdir(scans.c_str(), 0700), 0);
  small.FillDisk();
  // pictures stays empty, so there is no fallback folder.
  const Paths pages = PrivatePages({"rgb.jpg"}, ".jpg");
  CSaveType& out = Run(JobBuilder().Folder(scans).Template(u"doc").Format(u"TIFF").Build(), pages);
  EXPECT_TRUE(FilesIn(scans).empty());
  EXPECT_EQ(out.m_vecScanFiles, pages);
  EXPECT_TRUE(AllExist(pages));
  ASSERT_EQ(reported.size(), 1u);
  std::string privateFolder = temp_files::PrivateTempFolder();
  // The trailing separator is dropped so the search matches the folder name as it appears in the
  // notice.
  privateFolder.pop_back();
  EXPECT_NE(reported[0].second.find(U16(privateFolder)), std::u16string::npos) << U8(reported[0].second);
  EXPECT_NE(reported[0].second.find(U16(scans)), std::u16string::npos);
}

enum class Unwritable { kReadOnly, kCannotBeMade };

struct UnwritableCase {
  const char* name;
  Unwritable kind;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableSaveFolder : public OutputStep, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableSaveFolder, SavesInTheFallbackAndNamesBothFolders) {
  std::unique_ptr<SmallFileSystem> small;
  std::string scans;
  // Read-only: the folder exists but cannot be written.
  if (GetParam().kind == Unwritable::kReadOnly) {
    small = std::make_unique<SmallFileSystem>(64, 16);
    REQUIRE_MOUNTED(*small);
    scans = small->File("Scans");
    ASSERT_EQ(::mkdir(scans.c_str(), 0700), 0);
    ASSERT_TRUE(small->MakeReadOnly());
  } else {
    // A folder whose parent is a file: gone and impossible to make again.
    CopyFixture("rgb.jpg", folder.Path(), "media");
    // media is a regular file, so a folder under it can neither exist nor be made.
    scans = folder.File("media/Scans");
  }
  pictures = folder.File("Pictures");
  const Paths pages = PrivatePages({"rgb.jpg", "grey.jpg"}, ".jpg");
  CSaveType& out = Run(JobBuilder().Folder(scans).Template(u"doc").Format(u"Multi-page TIFF").Build(), pages);
  // A multi-page TIFF of both pages, made in the fallback as doc.tiff.
  EXPECT_EQ(out.m_vecScanFiles, Paths{U16(pictures + "/doc.tiff")});
  EXPECT_EQ(TiffPages(out.m_vecScanFiles[0]), 2);
  EXPECT_TRUE(NoneExist(pages));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 232);
  EXPECT_NE(reported[0].second.find(U16(scans)), std::u16string::npos) << U8(reported[0].second);
  EXPECT_NE(reported[0].second.find(U16(pictures)), std::u16string::npos) << U8(reported[0].second);
}

INSTANTIATE_TEST_SUITE_P(, UnwritableSaveFolder,
                         testing::Values(UnwritableCase{"read_only", Unwritable::kReadOnly},
                                         UnwritableCase{"cannot_be_made", Unwritable::kCannotBeMade}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(OutputStep, ASuccessfulSaveReportsNothing) {
  Run(Job().Template(u"fine").Format(u"Multi-page TIFF").Build(), Pages({"rgb.jpg"}));
  // A save that went as asked gives no notice.
  EXPECT_EQ(SavedFiles(), Paths{Saved("fine.tiff")});
  EXPECT_TRUE(reported.empty());
}

// With overwriting on, a link planted at the next output name is replaced by the output; the
// file it points to stays as it was.
TEST_F(OutputStep, OverwritingReplacesALinkAtTheOutputNameNeverItsTarget) {
  fs::create_directories(save);
  const std::string outside = folder.File("outside.txt");
  // Each format writes onto a symlink planted at its first output name.
  for (const char16_t* format : {u"JPG", u"TIFF", u"Multi-page TIFF", u"PDF"}) {
    { std::ofstream(outside) << "keep"; }
    const std::string extension = std::u16string(format) == u"JPG"   ? "jpg"
                                  : std::u16string(format) == u"PDF" ? "pdf"
                                                                     : "tif";
    const std::string link = save + "/doc." + extension;
    // Removes the previous format's output or link, so symlink does not fail on a name that
    // already exists.
    fs::remove(link);
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    // A PNG page renamed to .png, so every format converts it and writes a new file.
    Paths pages = Pages({"rgb.png"});
    fs::rename(U8(pages[0]), U8(pages[0]) + ".png");
    pages[0] += u".png";
    Run(Job().Template(u"doc").Format(format).Compression(u"None").OverWrite(true).Build(), pages);
    // The namer forgets this run's names, so the next format's output again takes the name
    // doc.<ext>.
    GetFileNamer()->ForgetJobNames();
    EXPECT_EQ(ReadWholeFile(outside), "keep") << U8(format);
    EXPECT_FALSE(fs::is_symlink(link)) << U8(format);
    // More than 100 bytes: a real image file, not the four bytes of the target.
    EXPECT_GT(fs::file_size(link), 100u) << U8(format);
  }
}

// A page of width x height grey-blue pixels as a 24-bit BMP in the private temporary folder.
std::u16string LargePrivatePage(int width, int height) {
  // Rows are padded to a multiple of 4 bytes: 400 pixels give 1200 bytes, so a 400 x 400 page
  // holds 480,000 bytes of pixels.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const int imageBytes = rowBytes * height;
  std::string bmp = "BM";
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  const auto put16 = [&](std::uint16_t v) {
    bmp += static_cast<char>(v & 0xff);
    bmp += static_cast<char>(v >> 8);
  };
  // 54 header bytes: file size, reserved, pixel offset 54, info header size 40, width, and a
  // positive height, which stores the rows bottom-up.
  put32(54 + imageBytes), put32(0), put32(54), put32(40), put32(width), put32(height);
  // One plane, 24 bits, no compression, the size of the pixel data, 2835 pixels per metre (72 dpi)
  // on both axes, and no palette.
  put16(1), put16(24), put32(0), put32(imageBytes), put32(2835), put32(2835), put32(0), put32(0);
  std::string row(rowBytes, '\0');
  // Pixels are stored as blue, green, red: blue follows x modulo 256, green is 90 and red is 40.
  for (int x = 0; x < width; ++x) row[3 * x] = static_cast<char>(x), row[3 * x + 1] = 90, row[3 * x + 2] = 40;
  for (int y = 0; y < height; ++y) bmp += row;
  // The private folder's path ends with a separator, so the name is appended to it directly.
  const std::string path = temp_files::PrivateTempFolder() + "QLlarge.bmp";
  std::ofstream(path, std::ios::binary) << bmp;
  return U16(path);
}

// A disk with room for part of a page: the single-page TIFF fails on the disk, not on the
// page, so the TIFF is made in the fallback folder and the user is told.
TEST_F(OutputStep, ASingleTiffPageThatTheNearlyFullDiskCannotTakeIsMadeInTheFallback) {
  // 40 blocks and not filled: room for part of the page, so the failure comes while writing, not
  // when opening.
  SmallFileSystem small(40, 16);
  REQUIRE_MOUNTED(small);
  const std::string scans = small.File("Scans");
  ASSERT_EQ(::mkdir(scans.c_str(), 0700), 0);
  pictures = folder.File("Pictures");
  // An uncompressed TIFF of this page needs about 480,000 bytes of pixel data.
  const std::u16string page = LargePrivatePage(400, 400);
  CSaveType& out = Run(JobBuilder().Folder(scans).Template(u"doc").Format(u"TIFF").Compression(u"None").Build(), {page});
  EXPECT_TRUE(FilesIn(scans).empty());
  // The page went into the TIFF in the fallback folder and is gone.
  EXPECT_FALSE(Exists(page));
  const Paths made = FilesIn(pictures);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(TiffPages(made[0]), 1);
  EXPECT_EQ(out.m_vecScanFiles, made);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 232);
  EXPECT_NE(reported[0].second.find(U16(pictures)), std::u16string::npos) << U8(reported[0].second);
}

// With the fallback folder full as well the notice names no folder that holds nothing: it says
// where the pages really are.
TEST_F(OutputStep, WhenTheFallbackIsFullTooTheNoticeSaysWhereThePagesReallyAre) {
  SmallFileSystem small(64, 16);
  REQUIRE_MOUNTED(small);
  SmallFileSystem smallPictures(64, 16);
  REQUIRE_MOUNTED(smallPictures);
  // Both disks are full, and no documents folder is set.
  const std::string scans = FillSaveFolderAndFallback(small, smallPictures);
  const Paths pages = PrivatePages({"rgb.jpg", "grey.jpg"}, ".jpg");
  CSaveType& out = Run(JobBuilder().Folder(scans).Template(u"doc").Format(u"TIFF").Build(), pages);
  // The pages stay where they are, and the scan list is unchanged.
  EXPECT_EQ(out.m_vecScanFiles, pages);
  EXPECT_TRUE(AllExist(pages));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 232);
  // The full fallback folder must not be named, since it holds nothing.
  EXPECT_EQ(reported[0].second.find(U16(pictures)), std::u16string::npos) << U8(reported[0].second);
  std::string privateFolder = temp_files::PrivateTempFolder();
  privateFolder.pop_back();
  EXPECT_NE(reported[0].second.find(U16(privateFolder)), std::u16string::npos) << U8(reported[0].second);
}

// With the fallback folder full as well the outputs are made in the documents folder, and the
// notice says so.
TEST_F(OutputStep, WhenTheFallbackIsFullTooTheOutputsAreMadeInTheDocumentsFolder) {
  SmallFileSystem small(64, 16);
  REQUIRE_MOUNTED(small);
  SmallFileSystem smallPictures(64, 16);
  REQUIRE_MOUNTED(smallPictures);
  const std::string scans = FillSaveFolderAndFallback(small, smallPictures);
  // A documents folder on the ordinary disk, the last resort after the fallback.
  documents = folder.File("Documents");
  const Paths pages = PrivatePages({"rgb.jpg", "grey.jpg"}, ".jpg");
  CSaveType& out = Run(JobBuilder().Folder(scans).Template(u"doc").Format(u"TIFF").Build(), pages);
  EXPECT_TRUE(NoneExist(pages));
  const Paths made = FilesIn(documents);
  ASSERT_EQ(made.size(), pages.size());
  for (const std::u16string& tiff : made) EXPECT_EQ(TiffPages(tiff), 1) << U8(tiff);
  EXPECT_EQ(out.m_vecScanFiles, made);
  // The folder opened after the job is the documents folder.
  EXPECT_EQ(U8(context.outputFolder), documents + "/");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 232);
  EXPECT_NE(reported[0].second.find(U16(documents)), std::u16string::npos) << U8(reported[0].second);
  // The full fallback folder is not named.
  EXPECT_EQ(reported[0].second.find(U16(pictures)), std::u16string::npos) << U8(reported[0].second);
}

// As an unknown format is JPG, an unknown compression is the shipped one: nothing compressed.
TEST_F(OutputStep, AnUnknownTiffCompressionWritesTheTiffUncompressed) {
  for (const char16_t* format : {u"TIFF", u"Multi-page TIFF"}) {
    SCOPED_TRACE(U8(format));
    // The save folder and the namer are reset each round, so names start afresh.
    fs::remove_all(save);
    GetFileNamer()->ForgetJobNames();
    const Paths pages = Pages({"rgb.jpg", "grey.jpg"});
    // Zip is not a compression the settings know.
    CSaveType& out = Run(Job().Template(u"doc").Format(format).Compression(u"Zip").Build(), pages);
    // Two single-page TIFFs, or one multi-page TIFF.
    EXPECT_EQ(SavedFiles().size(), std::u16string(format) == u"TIFF" ? 2u : 1u);
    EXPECT_EQ(out.m_vecScanFiles, SavedFiles());
    EXPECT_TRUE(NoneExist(pages));
    TIFF* tiff = TIFFOpen(U8(SavedFiles()[0]).c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    // Notice 240 names the unknown caption once for each job, not once for each file.
    ASSERT_EQ(reported.size(), 1u) << "told once a job";
    EXPECT_EQ(reported[0].first, 240);
    EXPECT_NE(reported[0].second.find(u"Zip"), std::u16string::npos) << U8(reported[0].second);
    // Cleared so that the next format's single notice can be counted.
    reported.clear();
  }
}

// The mail that was not sent, and the print job that found no printer, are told to the user
// with where the files are.
TEST_F(OutputStep, AMailThatWasNotSentIsToldWithWhereTheFilesAre) {
  // A failing mail result from the fake hardware layer.
  hld.emailResult = -5;
  Run(Job().Template(u"doc").Format(u"PDF").Destination(kDestEmail).Build(), Pages({"rgb.jpg"}));
  // The mail is tried exactly once.
  EXPECT_EQ(hld.emailCalls, 1);
  ASSERT_EQ(reported.size(), 1u);
  // Notice 236 names the save folder, where the PDF stays.
  EXPECT_EQ(reported[0].first, 236);
  EXPECT_NE(reported[0].second.find(U16(save)), std::u16string::npos) << U8(reported[0].second);
}

TEST_F(OutputStep, APrintJobThatFindsNoPrinterIsToldWithWhereTheFilesAre) {
  // A CUPS server that is not there.
  ::setenv("CUPS_SERVER", folder.File("no-cups.sock").c_str(), 1);
  // CUPS_SERVER points the print client at a socket path where no server listens, so the job finds
  // no printer.
  Run(Job().Template(u"doc").Format(u"PDF").Destination(kDestPrint).Build(), Pages({"rgb.jpg"}));
  ::unsetenv("CUPS_SERVER");
  // The variable is unset before any check, so a failed assertion cannot leave it set for later
  // tests.
  ASSERT_EQ(reported.size(), 1u);
  // Notice 206 names the save folder.
  EXPECT_EQ(reported[0].first, 206);
  EXPECT_NE(reported[0].second.find(U16(save)), std::u16string::npos) << U8(reported[0].second);
  // The saved PDF is kept when printing fails.
  EXPECT_TRUE(AllExist(SavedFiles()));
}

}  // namespace
