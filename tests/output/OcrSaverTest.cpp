// The OCR savers with a fake engine: how many conversions, of which pages, under which names,
// what the status window is told, what happens to the pages, and the held-back run of a
// cancelled continuous job.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CFileNamer.h"
#include "CSaveType.h"
#include "DeferredOcrThread.h"
#include "DeferredOutFiles.h"
#include "OcrConversion.h"
#include "OutputTestKit.h"
#include "ProcessScannedFiles.h"
#include "ResultCodes.h"
#include "SmallFileSystem.h"
#include "TempFiles.h"
#include "TestFolder.h"
#include "WindowMessages.h"

namespace fs = std::filesystem;

namespace {


// Writes, for each conversion, one line per queued page (its path) into the output, as an
// engine would write the pages' text; a conversion whose number is in failAt writes nothing
// and answers failResult.
class FakeOcrEngine : public IOcrEngine {
 public:
  struct Conversion {
    std::u16string output;
    std::string language;
    Paths pages;
  };

  int AddFileToRecognizeList(const char16_t* path) override {
    queue.emplace_back(path);
    return 0;
  }
  int GetRecognizeListCount() override { return static_cast<int>(queue.size()); }
  int RegProgressBarCallBack(OCRProgressCallback callback) override {
    registered = callback;
    return 0;
  }
  int SetPreprocessingParameters(int, int, int, int, int, int) override { return 0; }
  int SetPdfParameter(int, int, int) override { return 0; }
  int ConvertToFile(const char16_t* outputPath, const char* language) override {
    conversions.push_back({outputPath, language, std::exchange(queue, {})});
    const int number = static_cast<int>(conversions.size());
    if (std::find(failAt.begin(), failAt.end(), number) != failAt.end()) return failResult;
    if (whileWriting) whileWriting();
    std::ofstream file(U8(outputPath));
    for (const std::u16string& page : conversions.back().pages) file << U8(page) << '\n';
    file.close();
    if (!file) {
      std::filesystem::remove(U8(outputPath));
      return result::kOcrWriteFailed;
    }
    return 0;
  }
  int CancelProcess() override { return 0; }

  Paths queue;
  std::vector<Conversion> conversions;
  std::vector<int> failAt;
  int failResult = result::kOcrCancelled;
  OCRProgressCallback registered = nullptr;
  // Runs as a conversion begins to write: another program at work in the same folder.
  std::function<void()> whileWriting;
};

bool AnyProgress(int, int, int, int) { return true; }

// The status window as the converting thread tells it.
class RecordingOcrStatus : public IOcrStatus {
 public:
  struct Begun {
    int type, page, total;
    bool operator==(const Begun&) const = default;
  };
  void Begin(int nType, int nPage, int total) override {
    begun.push_back({nType, nPage, total});
    events.push_back("begin");
  }
  void Post(int code, long long) override { events.push_back("post " + std::to_string(code)); }
  OCRProgressCallback ProgressCallback() const override { return &AnyProgress; }

  std::vector<Begun> begun;
  std::vector<std::string> events;
};

class OcrSavers : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder.Path() / "pages");
    context.ocr = &engine;
    context.ocrStatus = &status;
    context.deferred = &deferred;
    context.reportStatus = [this](int code, const std::u16string& detail) { reported.emplace_back(code, detail); };
  }

  Paths Pages(int count) {
    Paths pages;
    for (int i = 0; i < count; ++i)
      pages.push_back(U16(CopyFixture("rgb.jpg", folder.Path() / "pages", "QL" + std::to_string(i) + ".jpg")));
    return pages;
  }

  JobBuilder Job() { return JobBuilder().Folder(save + "/").Template(u"doc").OcrLanguage(u"English"); }

  CSaveType& Run(const ButtonCfg& settings, const Paths& pages) {
    job = settings;
    options = MakeJobOptions(job, captions, 0, U16(pictures));
    output = std::make_unique<CSaveType>(context);
    output->m_vecScanFiles = pages;
    output->Save();
    return *output;
  }

  Paths SavedFiles() const { return FilesIn(save); }
  std::u16string Saved(const std::string& name) const { return U16(save + "/" + name); }
  std::vector<int> PagesPerConversion() const {
    std::vector<int> counts;
    for (const auto& c : engine.conversions) counts.push_back(static_cast<int>(c.pages.size()));
    return counts;
  }

  TestFolder folder;
  const std::string save = folder.File("Scans");
  FakeHardwareLayer hld;
  TwoLanguageCaptions captions;
  RecordingShell shell;
  LogCapture log;
  FakeOcrEngine engine;
  RecordingOcrStatus status;
  ButtonCfg job{};
  JobOptions options;
  std::vector<std::pair<int, int>> posted;
  DeferredOutFiles deferred;
  OutputContext context{
      job, options, hld, shell, [this](int code, int value) { posted.emplace_back(code, value); }, ""};
  std::unique_ptr<CSaveType> output;
  // The job's fallback folder; none unless a test sets one.
  std::string pictures;
  std::vector<std::pair<int, std::u16string>> reported;
};

// Pages where the scan leaves them: in the private temporary folder.
Paths PrivatePages(int count) {
  Paths pages;
  for (int i = 0; i < count; ++i)
    pages.push_back(U16(CopyFixture("rgb.jpg", temp_files::PrivateTempFolder(), "QLocr" + std::to_string(i) + ".jpg")));
  return pages;
}

bool Mentions(const std::u16string& text, const std::string& part) { return text.find(U16(part)) != std::u16string::npos; }

}  // namespace

// Three pages of each OCR format: one output a page, or one for a continuous job; the window
// shows the page number (or the page count) until progress arrives, of the pages queued.
TEST_F(OcrSavers, EachFormatMakesOneOutputAPageOrOneAJob) {
  struct Case {
    const char16_t* format;
    bool ocrText;
    bool continuous;
    int type;
    Paths names;
    std::vector<int> pagesPerConversion;
    std::vector<RecordingOcrStatus::Begun> begun;
  };
  const Case cases[] = {
      {u"RTF", false, false, kOcrTypeRtf, {u"doc.rtf", u"doc_001.rtf", u"doc_002.rtf"}, {1, 1, 1},
       {{1, 1, 1}, {1, 2, 1}, {1, 3, 1}}},
      {u"RTF", false, true, kOcrTypeRtf, {u"doc.rtf"}, {3}, {{1, 3, 3}}},
      {u"XLSX", false, false, kOcrTypeXlsx, {u"doc.xlsx", u"doc_001.xlsx", u"doc_002.xlsx"}, {1, 1, 1},
       {{2, 1, 1}, {2, 2, 1}, {2, 3, 1}}},
      {u"TXT", false, true, kOcrTypeTxt, {u"doc.txt"}, {3}, {{3, 3, 3}}},
      {u"PDF", true, false, kOcrTypePdf, {u"doc.pdf", u"doc_001.pdf", u"doc_002.pdf"}, {1, 1, 1},
       {{4, 1, 1}, {4, 2, 1}, {4, 3, 1}}},
      {u"PDF", true, true, kOcrTypePdf, {u"doc.pdf"}, {3}, {{4, 3, 3}}},
      {u"Multi-page PDF", true, false, kOcrTypeMultiPdf, {u"doc.pdf"}, {3}, {{5, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.format) + (c.continuous ? " continuous" : " per page"));
    fs::remove_all(save);
    GetFileNamer()->ForgetJobNames();
    engine.conversions.clear();
    status.begun.clear();
    const Paths pages = Pages(3);
    CSaveType& out = Run(Job().Format(c.format).OcrText(c.ocrText).Continuous(c.continuous).Build(), pages);
    Paths expected;
    for (const std::u16string& name : c.names) expected.push_back(Saved(U8(name)));
    EXPECT_EQ(SavedFiles(), expected);
    EXPECT_EQ(out.m_vecScanFiles, expected);
    EXPECT_EQ(PagesPerConversion(), c.pagesPerConversion);
    EXPECT_EQ(status.begun, c.begun);
    EXPECT_EQ(engine.conversions.front().language, "English");
    EXPECT_EQ(engine.registered, &AnyProgress);
    EXPECT_TRUE(NoneExist(pages)) << "each page is in a written output";
    EXPECT_TRUE(engine.queue.empty());
  }
}

TEST_F(OcrSavers, AConversionHidesTheScanWindowThenShowsAndFinishesTheOcrWindow) {
  Run(Job().Format(u"TXT").Build(), Pages(1));
  EXPECT_EQ(posted.front(), std::make_pair(int{UPDATE_PAGE_DONE}, 0)) << "no page is counted";
  EXPECT_EQ(status.events, (std::vector<std::string>{"begin", "post 0", "post 2"}));
}

// A failed or cancelled conversion's name is neither listed nor opened, and its page stays,
// handed on after the written outputs.
TEST_F(OcrSavers, AFailedConversionListsNothingAndKeepsItsPage) {
  engine.failAt = {2};
  const Paths pages = Pages(3);
  CSaveType& out = Run(Job().Format(u"RTF").OpenImage(true).Build(), pages);
  // The failed conversion's name is free again for the next page.
  EXPECT_EQ(SavedFiles(), (Paths{Saved("doc.rtf"), Saved("doc_001.rtf")}));
  EXPECT_EQ(shell.opened, (Paths{Saved("doc.rtf"), Saved("doc_001.rtf")}));
  EXPECT_EQ(out.m_vecScanFiles, (Paths{Saved("doc.rtf"), Saved("doc_001.rtf"), pages[1]}));
  EXPECT_TRUE(Exists(pages[1]));
  EXPECT_FALSE(Exists(pages[0]));
  EXPECT_TRUE(log.Contains("ConvertToFile failed, result=-8"));
}

TEST_F(OcrSavers, AFailedJobConversionKeepsEveryPageAndOpensNothing) {
  for (const char16_t* format : {u"TXT", u"Multi-page PDF"}) {
    engine.conversions.clear();
    engine.failAt = {1};
    const Paths pages = Pages(2);
    CSaveType& out = Run(Job().Format(format).OcrText(true).Continuous(true).OpenImage(true).Build(), pages);
    EXPECT_TRUE(SavedFiles().empty()) << U8(format);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(out.m_vecScanFiles, pages);
    EXPECT_TRUE(AllExist(pages));
  }
}

TEST_F(OcrSavers, WithoutAnEngineNothingIsWrittenAndThePagesStay) {
  context.ocr = nullptr;
  const Paths pages = Pages(2);
  CSaveType& out = Run(Job().Format(u"XLSX").Build(), pages);
  EXPECT_TRUE(SavedFiles().empty());
  EXPECT_EQ(out.m_vecScanFiles, pages);
  EXPECT_TRUE(AllExist(pages));
  EXPECT_TRUE(log.Contains("ConvertToFile failed, result=-95"));
}

// During a pending cancel a continuous job converts nothing: its one name, its pages, its
// language and whether to open it wait for the keep answer, and the engine's list stays empty
// so that a discarded job cannot reach the next one's output.
TEST_F(OcrSavers, APendingCancelHoldsTheContinuousConversionBack) {
  for (const char16_t* format : {u"TXT", u"Multi-page PDF"}) {
    SCOPED_TRACE(U8(format));
    fs::remove_all(save);
    GetFileNamer()->ForgetJobNames();
    deferred.TakeAll();
    deferred.TakeOcr();
    deferred.SetCancelPending(true);
    const Paths pages = Pages(3);
    Run(Job().Format(format).OcrText(true).Continuous(true).OpenImage(true).Build(), pages);
    EXPECT_TRUE(engine.conversions.empty());
    EXPECT_TRUE(engine.queue.empty());
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_TRUE(AllExist(pages));
    const std::u16string name = Saved(format[0] == u'T' ? "doc.txt" : "doc.pdf");
    EXPECT_EQ(deferred.Copy(), Paths{name});
    const std::optional<DeferredOcrRun> run = deferred.TakeOcr();
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->type, format[0] == u'T' ? kOcrTypeTxt : kOcrTypeMultiPdf);
    EXPECT_EQ(run->output, name);
    EXPECT_EQ(run->pages, pages);
    EXPECT_EQ(run->language, "English");
    EXPECT_TRUE(run->openAfter);
  }
}

TEST_F(OcrSavers, TheOcrDestinationMakesTextSearchablePdfs) {
  Paths pages = Pages(2);
  job = Job().Format(u"Multi-page PDF").Destination(kDestOcr).Build();
  options = MakeJobOptions(job, captions, 0, {});
  ProcessScannedFiles(pages, context);
  ASSERT_EQ(engine.conversions.size(), 1u);
  EXPECT_EQ(SavedFiles(), Paths{Saved("doc.pdf")});
}

// The kept job's run converts what its saver held back, on its own thread, and the program
// joins it: a written output takes its pages and opens when asked; a failed one puts its pages
// in the save folder under the output's name and tells why and where.
TEST_F(OcrSavers, TheDeferredRunConvertsWhatWasHeldBack) {
  struct Case {
    bool fails;
    bool openAfter;
  };
  for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.fails ? "failing" : "writing") + (c.openAfter ? ", opened" : ""));
    engine.conversions.clear();
    engine.failAt = c.fails ? std::vector<int>{1} : std::vector<int>{};
    shell.opened.clear();
    status.begun.clear();
    reported.clear();
    const Paths pages = Pages(2);
    const std::u16string out = Saved("kept.rtf");
    fs::create_directories(save);
    GetDeferredOcrThread().Start({kOcrTypeRtf, out, "German", pages, c.openAfter, false, {U16(save)}, context.reportStatus},
                                 engine, &status, shell);
    GetDeferredOcrThread().Join();
    ASSERT_EQ(engine.conversions.size(), 1u);
    EXPECT_EQ(engine.conversions[0].pages, pages);
    EXPECT_EQ(engine.conversions[0].language, "German");
    EXPECT_EQ(status.begun, (std::vector<RecordingOcrStatus::Begun>{{kOcrTypeRtf, 2, 2}}));
    EXPECT_EQ(Exists(out), !c.fails);
    EXPECT_TRUE(NoneExist(pages)) << "no page stays in the private folder";
    EXPECT_EQ(shell.opened, (c.openAfter && !c.fails) ? Paths{out} : Paths{});
    if (c.fails) {
      EXPECT_EQ(SavedFiles(), (Paths{Saved("kept.jpg"), Saved("kept_001.jpg")}));
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0].first, 235);
      EXPECT_NE(reported[0].second.find(U16(save)), std::u16string::npos) << U8(reported[0].second);
    } else {
      EXPECT_TRUE(reported.empty());
    }
    for (const std::u16string& file : SavedFiles()) fs::remove(U8(file));
  }
}

// A file that appeared at the held-back output's name while the user answered stays unless
// the job overwrites; the document takes the next free name and that one opens.
TEST_F(OcrSavers, TheDeferredRunKeepsAFileThatAppearedAtItsName) {
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwriting" : "keeping");
    shell.opened.clear();
    fs::create_directories(save);
    const std::u16string out = Saved("kept.txt");
    { std::ofstream(U8(out)) << "the user's own"; }
    const Paths pages = Pages(1);
    GetDeferredOcrThread().Start({kOcrTypeTxt, out, "English", pages, true, overwrite, {U16(save)}, nullptr}, engine,
                                 nullptr, shell);
    GetDeferredOcrThread().Join();
    EXPECT_EQ(ReadWholeFile(U8(out)) == "the user's own", !overwrite);
    const std::u16string taken = overwrite ? out : Saved("kept_001.txt");
    EXPECT_EQ(SavedFiles(), overwrite ? Paths{out} : (Paths{out, taken}));
    EXPECT_EQ(shell.opened, Paths{taken});
    for (const std::u16string& file : SavedFiles()) fs::remove(U8(file));
  }
}

// A second kept job while the first one's run still converts does not wait for it: both runs
// convert, one after the other, each into its own output.
TEST_F(OcrSavers, ASecondDeferredRunStartsWhileTheFirstConverts) {
  class GatedEngine : public FakeOcrEngine {
   public:
    int ConvertToFile(const char16_t* outputPath, const char* language) override {
      {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
      }
      return FakeOcrEngine::ConvertToFile(outputPath, language);
    }
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool open = false;
  } gated;
  fs::create_directories(save);
  const Paths first = Pages(1);
  GetDeferredOcrThread().Start({kOcrTypeTxt, Saved("first.txt"), "English", first, false, false, {}, nullptr}, gated,
                               nullptr, shell);
  {
    std::unique_lock lock(gated.mutex);
    gated.changed.wait(lock, [&] { return gated.entered == 1; });
  }
  fs::create_directory(folder.Path() / "second");
  const Paths second = {U16(CopyFixture("rgb.jpg", folder.Path() / "second", "QL9.jpg"))};
  GetDeferredOcrThread().Start({kOcrTypeTxt, Saved("second.txt"), "English", second, false, false, {}, nullptr}, gated,
                               nullptr, shell);
  {
    std::lock_guard lock(gated.mutex);
    gated.open = true;
  }
  gated.changed.notify_all();
  GetDeferredOcrThread().Join();
  EXPECT_EQ(SavedFiles(), (Paths{Saved("first.txt"), Saved("second.txt")}));
  ASSERT_EQ(gated.conversions.size(), 2u);
  EXPECT_EQ(gated.conversions[1].pages, second);
}

struct OcrFormat {
  const char* name;
  std::u16string format;
  bool ocrText;
  bool continuous;
};

void PrintTo(const OcrFormat& c, std::ostream* os) { *os << c.name; }

const auto kOcrFormats = testing::Values(OcrFormat{"txt", u"TXT", false, false}, OcrFormat{"rtf", u"RTF", false, true},
                                         OcrFormat{"xlsx", u"XLSX", false, false},
                                         OcrFormat{"searchable_pdf", u"PDF", true, false},
                                         OcrFormat{"multi_page_searchable_pdf", u"Multi-page PDF", true, false});

enum class Trouble { kFull, kNoInode, kReadOnly };

class OcrOutputTrouble : public OcrSavers, public testing::WithParamInterface<std::tuple<OcrFormat, Trouble>> {};

// A save folder that takes no document: nothing is left in it, the documents are made in the
// fallback folder in their own format, and the user is told which folder failed and where the
// files are.
TEST_P(OcrOutputTrouble, MakesTheDocumentsInTheFallbackAndSaysSo) {
  const auto& [format, trouble] = GetParam();
  SmallFileSystem small(64, 16);
  REQUIRE_MOUNTED(small);
  const std::string scans = small.File("Scans");
  ASSERT_EQ(::mkdir(scans.c_str(), 0700), 0);
  if (trouble == Trouble::kFull) small.FillDisk();
  if (trouble == Trouble::kNoInode) small.UseUpInodes();
  if (trouble == Trouble::kReadOnly) {
    ASSERT_TRUE(small.MakeReadOnly());
  }
  pictures = folder.File("Pictures");
  const Paths pages = PrivatePages(2);
  CSaveType& out = Run(JobBuilder()
                           .Folder(scans + "/")
                           .Template(u"doc")
                           .OcrLanguage(u"English")
                           .Format(format.format)
                           .OcrText(format.ocrText)
                           .Continuous(format.continuous)
                           .Build(),
                       pages);
  for (const std::u16string& file : FilesIn(scans))
    EXPECT_TRUE(U8(file).find("/inode") != std::string::npos || U8(file).ends_with("/filler")) << U8(file);
  EXPECT_TRUE(NoneExist(pages)) << "every page is in a document";
  const std::string extension = std::string(format.name).ends_with("pdf") ? ".pdf" : "." + std::string(format.name);
  const Paths made = FilesIn(pictures);
  EXPECT_EQ(made.size(), format.continuous || std::string(format.name) == "multi_page_searchable_pdf" ? 1u : 2u);
  for (const std::u16string& document : made) EXPECT_TRUE(U8(document).ends_with(extension)) << U8(document);
  Paths handedOn = out.m_vecScanFiles;
  std::sort(handedOn.begin(), handedOn.end());
  EXPECT_EQ(made, handedOn);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 232);
  EXPECT_TRUE(Mentions(reported[0].second, scans)) << U8(reported[0].second);
  EXPECT_TRUE(Mentions(reported[0].second, pictures)) << U8(reported[0].second);
}

INSTANTIATE_TEST_SUITE_P(, OcrOutputTrouble,
                         testing::Combine(kOcrFormats, testing::Values(Trouble::kFull, Trouble::kNoInode,
                                                                       Trouble::kReadOnly)),
                         [](const auto& c) {
                           const Trouble trouble = std::get<1>(c.param);
                           return std::string(std::get<0>(c.param).name) +
                                  (trouble == Trouble::kFull      ? "_full"
                                   : trouble == Trouble::kNoInode ? "_no_inode"
                                                                  : "_read_only");
                         });

class OcrFailure : public OcrSavers, public testing::WithParamInterface<OcrFormat> {};

// A conversion that fails for another reason, or that the user cancels, keeps its pages where
// the user finds them (the save folder, which works) and says so.
TEST_P(OcrFailure, ACancelledOrFailedConversionKeepsThePagesInTheSaveFolderAndSaysSo) {
  for (const int failure : {result::kOcrCancelled, result::kOcrEngineFailed}) {
    SCOPED_TRACE(failure);
    fs::remove_all(save);
    reported.clear();
    GetFileNamer()->ForgetJobNames();
    engine.failAt = {1};
    engine.failResult = failure;
    engine.conversions.clear();
    const Paths pages = PrivatePages(1);
    CSaveType& out = Run(Job().Format(GetParam().format).OcrText(GetParam().ocrText).Build(), pages);
    EXPECT_TRUE(NoneExist(pages));
    ASSERT_EQ(out.m_vecScanFiles.size(), 1u);
    EXPECT_EQ(fs::path(U8(out.m_vecScanFiles[0])).parent_path(), fs::path(save));
    EXPECT_EQ(SavedFiles(), out.m_vecScanFiles);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, 235);
    EXPECT_TRUE(Mentions(reported[0].second, save)) << U8(reported[0].second);
    EXPECT_EQ(Mentions(reported[0].second, "cancelled"), failure == result::kOcrCancelled) << U8(reported[0].second);
  }
}

TEST_P(OcrFailure, WithoutAnEngineTheNoticeSaysSoAndWhereThePagesAre) {
  context.ocr = nullptr;
  const Paths pages = PrivatePages(2);
  CSaveType& out = Run(Job().Format(GetParam().format).OcrText(GetParam().ocrText).Build(), pages);
  EXPECT_TRUE(NoneExist(pages));
  EXPECT_EQ(SavedFiles().size(), 2u);
  EXPECT_EQ(SavedFiles(), out.m_vecScanFiles);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 235);
  EXPECT_TRUE(Mentions(reported[0].second, "OCR engine is missing")) << U8(reported[0].second);
  EXPECT_TRUE(Mentions(reported[0].second, save)) << U8(reported[0].second);
}

// Another program puts a file at the output's name while the engine writes: without
// overwriting it stays as it was and the document takes the next name; with overwriting the
// document replaces it.
TEST_P(OcrFailure, AFileThatAppearsAtTheNameWhileTheEngineWritesIsKeptUnlessOverwriting) {
  const std::string extension = GetParam().format == u"XLSX"  ? "xlsx"
                                : GetParam().format == u"RTF" ? "rtf"
                                : GetParam().format == u"TXT" ? "txt"
                                                              : "pdf";
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwriting" : "keeping");
    fs::remove_all(save);
    GetFileNamer()->ForgetJobNames();
    const std::string name = save + "/doc." + extension;
    engine.whileWriting = [&] { std::ofstream(name) << "theirs"; };
    const Paths pages = Pages(1);
    CSaveType& out =
        Run(Job().Format(GetParam().format).OcrText(GetParam().ocrText).OverWrite(overwrite).Build(), pages);
    ASSERT_EQ(out.m_vecScanFiles.size(), 1u);
    const std::string written = U8(out.m_vecScanFiles[0]);
    EXPECT_EQ(written, overwrite ? name : save + "/doc_001." + extension);
    EXPECT_EQ(ReadWholeFile(written), U8(pages[0]) + "\n");
    if (!overwrite) {
      EXPECT_EQ(ReadWholeFile(name), "theirs");
    }
    EXPECT_EQ(SavedFiles().size(), overwrite ? 1u : 2u) << "no temporary name stays";
    EXPECT_TRUE(reported.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(, OcrFailure, kOcrFormats, [](const auto& c) { return std::string(c.param.name); });

namespace {

// A failed conversion's notice says what the user can do about it, not only the engine's code.
TEST(OcrFailureNotice, SaysWhatTheUserCanDo) {
  struct Case {
    int result;
    const char* language;
    const char16_t* told;
  };
  for (const Case& c : {Case{result::kOcrCancelled, "English", u"was cancelled"},
                        Case{result::kOcrUnknownLanguage, "Klingon", u"Choose an installed OCR language"},
                        Case{result::kOcrUnknownLanguage, "", u"names no OCR language"},
                        Case{result::kOcrPageTooLarge, "English", u"1200 dpi or less"},
                        Case{OCR_ERR_NO_PROC, "English", u"engine is missing"},
                        Case{result::kOcrEngineFailed, "English", u"answered -10"}}) {
    const std::u16string text = OcrFailureText(c.result, c.language);
    EXPECT_NE(text.find(c.told), std::u16string::npos) << c.result << " " << U8(text);
  }
}

}  // namespace
