// The OCR status windows: layout, texts by OCR type, the posted codes, the progress callback
// fed by engine-like threads, and pictures in English and Chinese for a person to look at.
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <climits>
#include <thread>
#include <tuple>

#include "AppFolders.h"
#include "CCfgObject.h"
#include "COCRDetText.h"
#include "COCRIdleProgress.h"
#include "COCRStatusDlg.h"
#include "COCRObject.h"
#include "widgets/UiEnv.h"
#include "UiTestSupport.h"
#include "WindowMessages.h"
#include "ZvOCRHelper.h"

// Qt Test runs each private slot as a test, with init before it and cleanup after it; a slot
// ending in _data fills the rows of the slot with the same name.
class TestOCRStatus : public QObject {
  Q_OBJECT

 private slots:
  void cleanupTestCase();
  void init();
  void cleanup();
  void layoutMatchesTheStatusWindows();
  void textsFollowTheOCRType_data();
  void textsFollowTheOCRType();
  void progressCodeClampsAndShowsPagesDone_data();
  void progressCodeClampsAndShowsPagesDone();
  void finishHidesAndResets();
  void callbackFromEngineThreadsReachesTheWindow();
  void callbackWithoutWindowDoesNothing();
  void portFromAConvertingThreadReadiesAndShowsTheWindow();
  void detTextShowsModeAndNumber();
  void idleProgressCountsInTensUntilFinished();
  void screenshots_data();
  void screenshots();

 private:
  // Queues pages in the engine's recognize list (the test's engine: the installed library).
  static bool QueuePages(int count);
  static void EmptyRecognizeList();

  // Made in init and deleted in cleanup; a test that deletes it itself sets it to null, so
  // cleanup's delete does nothing.
  COCRStatusDlg* m_dlg = nullptr;
};

// Loads and initialises the engine only on the first call, then queues count entries; it succeeds
// only if the list then holds exactly count, so a list left filled by an earlier test makes it
// fail.
bool TestOCRStatus::QueuePages(int count) {
  ZvOCRHelper& engine = *COCRObject::GetInstance();
  if (!engine.GetDllLoader().IsLoaded()) {
    const std::string path = QUILLON_DIST_DIR "/OCR Engine/ZvOCRSDK_Core.so";
    if (!engine.LoadDll(path.c_str()) || engine.Init() != 0) return false;
  }
  // The path need not exist, because the entries are only counted and the list is emptied before
  // anything is read.
  for (int i = 0; i < count; ++i) engine.AddFileToRecognizeList(u"/nonexistent/page.jpg");
  return engine.GetRecognizeListCount() == count;
}

void TestOCRStatus::EmptyRecognizeList() {
  // A conversion in no language empties the list and reads nothing.
  COCRObject::GetInstance()->ConvertToFile(u"/nonexistent/out.txt", "no language");
}

void TestOCRStatus::cleanupTestCase() { COCRObject::DeleteInstance(); }

void TestOCRStatus::init() {
  // The text lookup is set before the dialog is built, because the dialog's texts are compared
  // with SlotText values.
  UseSlotNumberTexts();
  m_dlg = new COCRStatusDlg;
}

void TestOCRStatus::cleanup() {
  delete m_dlg;
  m_dlg = nullptr;
  // Deleting the dialog must clear the global pointer that its constructor set.
  QCOMPARE(g_pOCRStatusDlg, nullptr);
}

void TestOCRStatus::layoutMatchesTheStatusWindows() {
  QCOMPARE(m_dlg->size(), QSize(360, 150));
  QCOMPARE(m_dlg->findChild<QPlainTextEdit*>("1019")->geometry(), QRect(10, 10, 338, 46));
  QCOMPARE(m_dlg->findChild<QWidget*>("1070")->geometry(), QRect(10, 56, 338, 20));
  QCOMPARE(m_dlg->findChild<QPushButton*>("IDCANCEL")->geometry(), QRect(250, 91, 100, 20));
  QCOMPARE(m_dlg->StatusText(), QString("1\n1\n1\n1"));
  QCOMPARE(g_pOCRStatusDlg, m_dlg);
}

void TestOCRStatus::textsFollowTheOCRType_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("typeText");
  QTest::addColumn<QString>("laterText");
  QTest::newRow("RTF") << 1 << SlotText(210) << SlotText(214) << SlotText(214);
  QTest::newRow("XLSX") << 2 << SlotText(210) << SlotText(215) << SlotText(215);
  QTest::newRow("TXT") << 3 << SlotText(210) << SlotText(216) << SlotText(216);
  QTest::newRow("searchable PDF") << 4 << SlotText(210) << SlotText(211) << SlotText(211);
  QTest::newRow("multi-page searchable PDF") << 5 << SlotText(210) << SlotText(213) << SlotText(213);
  // Types 1 to 5 share one caption and each has its own status line; type 6 has another caption
  // and shows that caption again as its status line.
  QTest::newRow("further mode") << 6 << SlotText(160) << SlotText(17) << SlotText(160);
}

void TestOCRStatus::textsFollowTheOCRType() {
  QFETCH(int, type);
  QFETCH(QString, caption);
  QFETCH(QString, laterText);
  m_dlg->SetOCRType(type);
  m_dlg->BeginOCR(3);
  m_dlg->OnUpdateStatus(OCR_UPDATE_SHOW, 0);
  QVERIFY(m_dlg->isVisible());
  QCOMPARE(m_dlg->windowTitle(), caption);
  QCOMPARE(m_dlg->findChild<QPushButton*>("IDCANCEL")->text(), SlotText(35));
  // The number shown until progress arrives is the page number given to BeginOCR.
  QCOMPARE(m_dlg->StatusText(), laterText + "\n" + SlotText(212) + " 3");
  // A text update replaces the shown number with its value, 7.
  m_dlg->OnUpdateStatus(OCR_UPDATE_TEXT, 7);
  QCOMPARE(m_dlg->StatusText(), laterText + "\n" + SlotText(212) + " 7");
}

void TestOCRStatus::progressCodeClampsAndShowsPagesDone_data() {
  QTest::addColumn<qint64>("value");
  QTest::addColumn<int>("position");
  QTest::newRow("in range") << qint64{42} << 42;
  QTest::newRow("above") << qint64{150} << 100;
  QTest::newRow("below") << qint64{-5} << 0;
  // LLONG_MAX does not fit an int yet still gives 100, where a plain cast to int would give -1 and
  // clamp to 0.
  QTest::newRow("beyond int") << qint64{LLONG_MAX} << 100;
}

void TestOCRStatus::progressCodeClampsAndShowsPagesDone() {
  QFETCH(qint64, value);
  QFETCH(int, position);
  m_dlg->SetOCRType(3);
  m_dlg->BeginOCR(1);
  m_dlg->OnUpdateStatus(OCR_UPDATE_PROGRESS, static_cast<LParam>(value));
  QCOMPARE(m_dlg->ProgressPos(), position);
  // The recognize list is empty (or the engine not loaded, whose error count is taken as 0).
  QCOMPARE(m_dlg->StatusText(), SlotText(216) + "\n" + SlotText(212) + " 0 / 0");
}

void TestOCRStatus::finishHidesAndResets() {
  m_dlg->SetOCRType(1);
  m_dlg->OnUpdateStatus(OCR_UPDATE_SHOW, 0);
  m_dlg->OnUpdateStatus(OCR_UPDATE_PROGRESS, 60);
  // A finish after progress 60 hides the window and sets both the bar and the shown number back to
  // 0.
  m_dlg->OnUpdateStatus(OCR_UPDATE_FINISH, 0);
  QVERIFY(!m_dlg->isVisible());
  QCOMPARE(m_dlg->ProgressPos(), 0);
  QCOMPARE(m_dlg->StatusText(), SlotText(214) + "\n" + SlotText(212) + " 0");
  m_dlg->OnUpdateStatus(99, 0);  // other codes are ignored
  QVERIFY(!m_dlg->isVisible());
}

void TestOCRStatus::callbackFromEngineThreadsReachesTheWindow() {
  QVERIFY2(QueuePages(8), "the installed OCR engine did not load");
  m_dlg->SetOCRType(4);
  // BeginOCR takes the total after the slash from the queued list, not from its own argument: the
  // screenshot test queues 3 pages, begins with 1 and shows "1 / 3". The list is emptied only
  // after BeginOCR has run.
  m_dlg->BeginOCR(8);
  EmptyRecognizeList();
  // Four engine threads finish two pages each and go idle.
  std::vector<std::thread> engineThreads;
  for (int slot = 0; slot < 4; ++slot) {
    engineThreads.emplace_back([slot] {
      // Each slot takes page slot+1 and then page slot+5 from 0 to 100. The next page's first
      // report, and then the final idle report with page 0, each count the previous page as done,
      // which gives 8 of 8.
      for (int page : {slot + 1, slot + 5})
        for (int percent : {0, 30, 70, 100}) COCRStatusDlg::OCRProgressCallback(percent, page, 8, slot);
      COCRStatusDlg::OCRProgressCallback(0, 0, 8, slot);
    });
  }
  for (auto& thread : engineThreads) thread.join();
  // QTRY_COMPARE keeps processing events until the threads' reports have reached the window.
  QTRY_COMPARE(m_dlg->ProgressPos(), 100);
  QCOMPARE(m_dlg->StatusText(), SlotText(211) + "\n" + SlotText(212) + " 8 / 8");
}

void TestOCRStatus::callbackWithoutWindowDoesNothing() {
  delete m_dlg;
  m_dlg = nullptr;
  // With no window the callback returns true, even for slot 7, which lies outside the four slots 0
  // to 3.
  QVERIFY(COCRStatusDlg::OCRProgressCallback(50, 1, 1, 0));
  QVERIFY(COCRStatusDlg::OCRProgressCallback(50, 1, 1, 7));
}

void TestOCRStatus::detTextShowsModeAndNumber() {
  COCRDetText det;
  QCOMPARE(g_pOCRDetText, &det);
  QCOMPARE(det.size(), QSize(360, 150));
  auto* bar = det.findChild<QProgressBar*>("1070");
  QCOMPARE(bar->geometry(), QRect(100, 200, 150, 30));
  QCOMPARE(bar->maximum(), 0);  // a marquee
  QVERIFY(det.findChild<QPushButton*>("IDCANCEL")->isHidden());
  det.SetMode(2);
  det.OnUpdateStatus(OCR_UPDATE_TEXT, 4);
  QCOMPARE(det.StatusText(), SlotText(215) + "\n" + SlotText(212) + "4");
  // Mode 2 shows the page number alone; when a page total is given, mode 6 shows number/total with
  // no spaces.
  det.SetMode(6, 9);
  det.OnUpdateStatus(OCR_UPDATE_TEXT, 4);
  QCOMPARE(det.StatusText(), SlotText(160) + "\n" + SlotText(212) + "4/9");
  det.OnUpdateStatus(OCR_UPDATE_PROGRESS, 150);
  QCOMPARE(det.ProgressPos(), 100);
  det.OnUpdateStatus(OCR_UPDATE_PROGRESS, -5);
  QCOMPARE(det.ProgressPos(), 0);
  det.OnUpdateStatus(OCR_UPDATE_SHOW, 0);
  QVERIFY(det.isVisible());
  det.OnUpdateStatus(OCR_UPDATE_FINISH, 0);
  QVERIFY(!det.isVisible());
}

void TestOCRStatus::idleProgressCountsInTensUntilFinished() {
  RecordingWindow window;
  COCRIdleProgress idle;
  // Run posts to the recording window from its own thread until Finish is called.
  std::thread worker([&] { idle.Run(window.Handle(), 1); });
  // Fourteen messages are the show code plus 13 progress steps, which is enough to see the count
  // pass 100.
  QTRY_VERIFY(window.messages.size() >= 14);
  idle.Finish();
  worker.join();
  // The finish message can arrive after join returns, so the test waits for it before copying the
  // list.
  QTRY_COMPARE(window.messages.back().wParam, WParam{OCR_UPDATE_FINISH});
  const std::vector<PostedMessage> got = window.messages;
  QCOMPARE(got.front().wParam, WParam{OCR_UPDATE_SHOW});
  QCOMPARE(got.back().wParam, WParam{OCR_UPDATE_FINISH});
  // Progress rises in tens from 0 to 100 and then starts again at 10, not at 0.
  const std::vector<LParam> expected = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 10, 20};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QCOMPARE(got[i + 1].message, WM_UI_NOTIFY);
    QCOMPARE(got[i + 1].wParam, WParam{OCR_UPDATE_PROGRESS});
    QCOMPARE(got[i + 1].lParam, expected[i]);
  }
  for (std::size_t i = 1; i + 1 < got.size(); ++i) QCOMPARE(got[i].wParam, WParam{OCR_UPDATE_PROGRESS});
}

// The converting thread readies the window through the port: the counters start at once, so a
// report that comes before the UI thread has taken the window's part is not lost.
void TestOCRStatus::portFromAConvertingThreadReadiesAndShowsTheWindow() {
  COCRStatusPort port(*m_dlg);
  QVERIFY(port.ProgressCallback() == &COCRStatusDlg::OCRProgressCallback);
  std::thread converting([&port] {
    // Sets type 3 and a counter total of 4 from the converting thread.
    port.Begin(3, 2, 4);
    port.Post(OCR_UPDATE_SHOW, 0);
    // 50 % on one page out of 4 gives 50 / 4 = 12.5, shown as 12; the total comes from Begin, not
    // from this call's 0.
    port.ProgressCallback()(50, 7, 0, 0);
  });
  converting.join();
  QTRY_VERIFY(m_dlg->isVisible());
  QCOMPARE(m_dlg->OCRType(), 3);
  QCOMPARE(m_dlg->Counter().Total(), 4);
  QTRY_COMPARE(m_dlg->ProgressPos(), 12);
  // After the window is gone the port can still be begun and posted to, and processing the
  // leftover events must not reach the deleted dialog.
  delete m_dlg;
  m_dlg = nullptr;
  port.Begin(1, 1, 1);
  port.Post(OCR_UPDATE_SHOW, 0);
  QCoreApplication::processEvents();
}

void TestOCRStatus::screenshots_data() {
  QTest::addColumn<int>("languageId");
  QTest::addColumn<QString>("language");
  QTest::newRow("en-us") << 1033 << "en-us";
  QTest::newRow("zh-cn") << 2052 << "zh-cn";
}

void TestOCRStatus::screenshots() {
  QFETCH(int, languageId);
  QFETCH(QString, language);
  SetAppFolder(QStringLiteral(QUILLON_DIST_DIR "/").toStdU16String());
  // Static, so the loaded library and its text table outlive this function, which the lookup set
  // below calls into.
  static CCfgObject cfg;
  QVERIFY(cfg.GetDllLoader().LoadOnce(GetBrastelLibraryPathA()));
  QCOMPARE(cfg.LoadUITextTable(languageId), 0);
  SetUiTextLookup([](int slot) { return std::u16string(cfg.GetUIText(slot)); });
  // A folder of their own beside the shared windows' pictures.
  const QString folder = QStringLiteral(QUILLON_BUILD_DIR "/screenshots/") + language + "/ocr";
  QVERIFY(QDir().mkpath(folder));

  QVERIFY2(QueuePages(3), "the installed OCR engine did not load");
  m_dlg->SetOCRType(5);
  m_dlg->BeginOCR(1);
  EmptyRecognizeList();
  m_dlg->OnUpdateStatus(OCR_UPDATE_SHOW, 0);
  QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
  QVERIFY(m_dlg->grab().save(folder + "/COCRStatusDlg-start.png"));
  // Page 1 done in slot 0, which moved on to page 3; page 2 at 60 % in slot 1.
  for (const auto& [percent, page, slot] : {std::tuple{100, 1, 0}, {0, 3, 0}, {60, 2, 1}})
    COCRStatusDlg::OCRProgressCallback(percent, page, 3, slot);
  // (100 for the finished page 1 + 0 for page 3 + 60 for page 2) / 3 = 160 / 3, rounded down to
  // 53; one page of three is done.
  QTRY_COMPARE(m_dlg->ProgressPos(), 53);
  QVERIFY(m_dlg->StatusText().endsWith(" 1 / 3"));
  QVERIFY(m_dlg->grab().save(folder + "/COCRStatusDlg-progress.png"));

  COCRDetText det;
  det.SetMode(6, 9);
  det.OnUpdateStatus(OCR_UPDATE_SHOW, 0);
  det.OnUpdateStatus(OCR_UPDATE_TEXT, 4);
  QVERIFY(QTest::qWaitForWindowExposed(&det));
  QVERIFY(det.grab().save(folder + "/COCRDetText.png"));
  SetUiTextLookup(nullptr);
}

QUILLON_UI_TEST_MAIN(TestOCRStatus)
#include "tst_ocr_status.moc"
