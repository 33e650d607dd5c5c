// The tray program's windows on the offscreen platform, with the installed configuration
// library and the virtual scanner behind them.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "CBgrdlg.h"
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "widgets/CPngButton.h"
#include "widgets/CPrompt2Dlg.h"
#include "CScanUiBridge.h"
#include "CScannerStatusDlg.h"
#include "CSessionWatch.h"
#include "CZvScanApp.h"
#include "CZvScanDlg.h"
#include "CScanJob.h"
#include "DeferredOutFiles.h"
#include "app/core/ScanJobCallbacks.h"
#include "MsgWindow.h"
#include "QuillonFixture.h"
#include "output/core/ZvConvertLoader.h"
#include "ScanSessionFlags.h"
#include "app/core/ScanSession.h"
#include "ScanUiPort.h"
#include "TrayIcon.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

namespace {

// Waits are generous: a sanitizer build under a full parallel test run is slow.
constexpr int kWaitMs = 30000;

// Closes the next popup menu as soon as it is open, so that TrackPopupMenu returns.
void CloseNextMenu() {
  // If no popup is open after 50 ms the timer does nothing, so a menu that never opens leaves no
  // stray close behind.
  QTimer::singleShot(50, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
}

// Asks the shared prompt on a thread of its own, as the end of a batch does.
class PromptOnThread {
 public:
  explicit PromptOnThread(int flags) {
    // The prompt is asked at once in the constructor; m_answer stays 0 until ShowPrompt2 returns,
    // and the waits below take 0 to mean no answer yet.
    m_thread = std::thread(
        [this, flags] { m_answer = ShowPrompt2(u"text", u"head", u"caption", u"", flags, nullptr, nullptr); });
  }
  // A check that failed while the prompt was open must fail the test, not leave the thread
  // waiting for an answer forever: the prompt is closed before the join.
  ~PromptOnThread() {
    // qWaitFor keeps the event loop turning, which the prompt needs in order to show and close;
    // each turn rejects a prompt that is still visible, until the thread has stored its answer or
    // the wait runs out.
    [[maybe_unused]] const bool answered = QTest::qWaitFor(
        [this] {
          if (m_answer != 0) return true;
          if (CPrompt2Dlg::GetInstance()->isVisible()) CPrompt2Dlg::GetInstance()->reject();
          return false;
        },
        kWaitMs);
    // The join comes only after that wait, so the thread no longer touches m_answer once this
    // object is gone.
    m_thread.join();
  }
  int Answer() {
    // Gives -1 when no answer arrives within 10 seconds, so the comparison fails instead of
    // blocking; the prompt is then left for the destructor to close.
    if (!QTest::qWaitFor([this] { return m_answer != 0; }, 10000)) return -1;
    return m_answer;
  }

 private:
  // Atomic because the prompt thread writes it while the test thread polls it.
  std::atomic<int> m_answer{0};
  std::thread m_thread;
};

// The buttons of the continue question: OK, Cancel and a third button.
constexpr int kContinueFlags = PROMPT_BTN_OK | PROMPT_BTN_CANCEL | PROMPT_BTN_THIRD | PROMPT_CONTINUE;

}  // namespace

// init gives each test a fresh fixture, session, status dialog, host window and bridge, and
// cleanup takes them down again.
class TrayWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_fixture = std::make_unique<QuillonFixture>();
    m_session = std::make_unique<ScanSession>();
    SetCallbackSession(m_session.get());
    m_status = std::make_unique<CScannerStatusDlg>(*m_session);
    m_host = std::make_unique<CBgrdlg>(m_fixture->App().m_vecScannerModels, *m_session);
    m_host->CreatePanels();
    // The bridge is built from the handles of the status dialog and the panel, so the panels are
    // created before it; it is installed as the UI port before the host is initialised and shown.
    m_bridge = std::make_unique<CScanUiBridge>(m_status->Handle(), m_host->m_pScanDlg->Handle(), *m_host);
    SetScanUiPort(m_bridge.get());
    m_host->OnInitDialog();
    m_host->show();
    // A test starts only once the host reports that it is ready.
    QTRY_VERIFY_WITH_TIMEOUT(m_host->m_bReady, kWaitMs);
  }

  void cleanup() {
    // The port and the callback session are unset before the objects they point to are destroyed;
    // the running flag is cleared because a test may leave it set.
    SetScanUiPort(nullptr);
    SetCallbackSession(nullptr);
    g_bScanRunning = false;
    // The host goes first, then the status dialog and the bridge, and the fixture last.
    m_host.reset();
    m_status.reset();
    m_bridge.reset();
    m_session.reset();
    m_fixture.reset();
  }

  // The program's end frees the PDF converter's binding with the other libraries.
  void theProgramsEndUnloadsThePdfConverter() {
    QVERIFY(EnsureLoadZvConvert((m_fixture->Dist() + "/ReRuvevur2.so").toStdString()));
    QVERIFY(g_pConvertHelper != nullptr);
    // Runs the program's end by hand; when the framework calls cleanup again after the test, it
    // finds the members already empty, and resetting an empty unique_ptr does nothing.
    cleanup();
    QVERIFY(g_pConvertHelper == nullptr);
  }

  void statusDialogFollowsTheScanPosts() {
    CScannerStatusDlg& status = *m_status;
    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_SHOW, 0);
    QTRY_VERIFY_WITH_TIMEOUT(status.isVisible(), kWaitMs);
    QCOMPARE(status.windowTitle(), UiText(173));
    // Three strings joined by newlines, with the page number, 1 at the start, after string 177.
    QCOMPARE(status.StatusText(), UiText(174) + "\n" + UiText(177) + " 1\n" + UiText(175));
    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_PROGRESS, 140);
    // 140 is past the top of the bar and is expected to read as 100.
    QTRY_COMPARE_WITH_TIMEOUT(status.ProgressPos(), 100, kWaitMs);
    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_STAGE2, 30);
    QTRY_COMPARE_WITH_TIMEOUT(status.ProgressPos(), 30, kWaitMs);
    QCOMPARE(status.StatusText(), UiText(183));
    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_PAGE_DONE, 1);
    // The page done notice hides the dialog and moves the page counter from 1 to 2.
    QTRY_VERIFY_WITH_TIMEOUT(!status.isVisible(), kWaitMs);
    QCOMPARE(status.m_nPage, 2);
    // The end of the job resets the counter; a batch end right after it does not advance it.
    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_RESET, 1);
    QTRY_COMPARE_WITH_TIMEOUT(status.m_nState, 0, kWaitMs);
    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_PAGE_DONE, 1);
    QTRY_COMPARE_WITH_TIMEOUT(status.m_nState, 1, kWaitMs);
    QCOMPARE(status.m_nPage, 1);
  }

  void statusDialogCancelWithoutContinuousScanOnlyHides() {
    m_status->show();
    QTest::mouseClick(m_status->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    QVERIFY(!m_status->isVisible());
    QVERIFY(!CPrompt2Dlg::GetInstance()->isVisible());
  }

  void trayMenuFollowsScannerAndPreference() {
    CTrayIcon& tray = *m_host->Tray();
    QCOMPARE(tray.IconNumber(), static_cast<int>(kIconConnected));
    QCOMPARE(tray.Tip(), UiText(3));
    CloseNextMenu();
    // Releasing the right button on the tray icon opens the menu, and the tray keeps its entries
    // in LastMenu.
    m_host->OnTrayNotify(kTrayIconId, WM_RBUTTONUP);
    const auto& menu = tray.LastMenu();
    QCOMPARE(menu.size(), std::size_t{3});
    QCOMPARE(menu[0].text, UiText(203));
    // The tip entry is checked exactly when the stored preference shows tips.
    QCOMPARE(menu[0].checked, CCfgObject::GetInstance()->GetPreference().nShowTip != 0);
    QCOMPARE(menu[1].text, UiText(1));
    QVERIFY(menu[1].enabled);
    QCOMPARE(menu[2].text, UiText(2));

    // The scanner goes away on a thread of the hardware layer's own.
    std::thread([] { OnDeviceChangeCallback(1); }).join();
    // The icon change is awaited rather than checked right after the join.
    QTRY_COMPARE_WITH_TIMEOUT(tray.IconNumber(), static_cast<int>(kIconNoScanner), kWaitMs);
    QCOMPARE(tray.Tip(), UiText(151));
    // Without a scanner the button poll timer is stopped, the scan entry is disabled and a left
    // click does not open the panel.
    QVERIFY(!m_host->m_pScanDlg->IsTimerRunning(IDT_BUTTON_POLL));
    CloseNextMenu();
    m_host->OnTrayNotify(kTrayIconId, WM_RBUTTONUP);
    QVERIFY(!tray.LastMenu()[1].enabled);
    m_host->OnTrayNotify(kTrayIconId, WM_LBUTTONUP);
    QVERIFY(!m_host->m_pScanDlg->isVisible());

    // Argument 0 brings the scanner back: the icon, the poll timer and the connected flag all
    // return.
    std::thread([] { OnDeviceChangeCallback(0); }).join();
    QTRY_COMPARE_WITH_TIMEOUT(tray.IconNumber(), static_cast<int>(kIconConnected), kWaitMs);
    QVERIFY(m_host->m_pScanDlg->IsTimerRunning(IDT_BUTTON_POLL));
    QVERIFY(g_pHLDObject->m_bConnected);
  }

  void sessionChangesStopAndRestartThePoll() {
    CZvScanDlg& panel = *m_host->m_pScanDlg;
    QVERIFY(panel.IsTimerRunning(IDT_BUTTON_POLL));
    panel.OnSessionChange(WTS_CONSOLE_DISCONNECT, 0);
    QVERIFY(!panel.IsTimerRunning(IDT_BUTTON_POLL));
    // A session code other than console disconnect or connect, 7 here, leaves the stopped poll as
    // it is.
    panel.OnSessionChange(7, 0);
    QVERIFY(!panel.IsTimerRunning(IDT_BUTTON_POLL));
    panel.OnSessionChange(WTS_CONSOLE_CONNECT, 0);
    QVERIFY(panel.IsTimerRunning(IDT_BUTTON_POLL));
  }

  void sessionChangesReachThePanelThroughItsWatcher() {
    CZvScanDlg& panel = *m_host->m_pScanDlg;
    FakeSessionWatch* watch = m_fixture->SessionWatch();
    QVERIFY(watch != nullptr && watch->parent() == &panel);
    QVERIFY(watch->registered);
    // No wait is needed: the watcher's change stops and starts the timer before Change returns.
    watch->Change(false);
    QVERIFY(!panel.IsTimerRunning(IDT_BUTTON_POLL));
    watch->Change(true);
    QVERIFY(panel.IsTimerRunning(IDT_BUTTON_POLL));
  }

  // Outside a logind session, as here, the real watcher finds nothing to watch, and it never
  // starts a bus thread that would outlive the windows.
  void theRealWatcherStartsNoBusThread() {
    // Lists the names of this process's threads from their comm files under /proc; a thread whose
    // file cannot be opened is skipped.
    const auto threadNames = [] {
      QStringList names;
      for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
      }
      return names;
    };
    {
      // The watcher lives only inside this block, so the thread list below is taken after it has
      // been destroyed.
      CSessionWatch watch([](int) {}, nullptr);
      watch.Register();
      watch.Unregister();
    }
    const QStringList names = threadNames();
    // A thread whose name contains DBus in any case fails the test, and the failure message lists
    // every thread name.
    QVERIFY2(names.filter(QStringLiteral("DBus"), Qt::CaseInsensitive).isEmpty(), qPrintable(names.join(' ')));
  }

  void rightClickDuringABatchShowsNoMenu() {
    g_bScanRunning = true;
    const std::size_t before = m_host->Tray()->LastMenu().size();
    m_host->OnTrayNotify(kTrayIconId, WM_RBUTTONUP);
    // With a batch running, no menu is recorded, so the recorded menu's size is unchanged.
    QCOMPARE(m_host->Tray()->LastMenu().size(), before);
  }

  void panelShowsTheStoredModelAndItsJobs() {
    CCfgObject::GetInstance()->SetSelectedScannerName(u"fb-1200");
    CCfgObject::GetInstance()->SavePreference();
    m_host->OnTrayNotify(kTrayIconId, WM_LBUTTONUP);
    CZvScanDlg& panel = *m_host->m_pScanDlg;
    QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), kWaitMs);
    // The name was stored as fb-1200, and the combo is expected to show FB-1200.
    QCOMPARE(panel.ModelCombo()->currentText(), QString("FB-1200"));
    QVERIFY(panel.JobButtonsShown());
    QCOMPARE(panel.findChild<QLabel*>("1002")->text(), UiText(4));
    QCOMPARE(panel.findChild<QLabel*>("1015")->text(), UiText(9));
    // The panel sits at offset (6, 25) from the host's position.
    QCOMPARE(panel.pos(), m_host->pos() + QPoint(6, 25));
  }

  void panelWithoutScannerHidesItsJobs() {
    QCOMPARE(m_fixture->Control({"unplug"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_host->Tray()->IconNumber(), static_cast<int>(kIconNoScanner), kWaitMs);
    g_pHLDObject->m_bConnected = true;  // the user opens the panel before anything else notices
    m_host->ShowPanel();
    CZvScanDlg& panel = *m_host->m_pScanDlg;
    QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), kWaitMs);
    // Even with the flag forced to connected, the panel hides the job buttons, shows label 1047
    // and disables button 1010.
    QVERIFY(!panel.JobButtonsShown());
    QVERIFY(panel.findChild<QLabel*>("1047")->isVisible());
    QVERIFY(!panel.findChild<CPngButton*>("1010")->isEnabled());
  }

  void escapeHidesPanelAndHostEnterDoesNothing() {
    m_host->ShowPanel();
    CZvScanDlg& panel = *m_host->m_pScanDlg;
    QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), kWaitMs);
    QTest::keyClick(&panel, Qt::Key_Return);
    // Enter on the panel must not close it.
    QVERIFY(panel.isVisible());
    // Nor does Enter on a focused job button start its job.
    for (const char* id : {"1000", "1003", "1004", "1005"}) {
      auto* button = panel.findChild<CPngButton*>(id);
      QSignalSpy clicks(button, &QAbstractButton::clicked);
      button->setFocus();
      // Both Return and the keypad Enter are tried on each button, and the spy must count no
      // click.
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(button, key);
      QCOMPARE(clicks.count(), 0);
    }
    QVERIFY(panel.isVisible());
    QTest::keyClick(&panel, Qt::Key_Escape);
    // Escape hides the panel and the host with it.
    QVERIFY(!panel.isVisible());
    QVERIFY(!m_host->isVisible());
  }

  void closingTheContinuePromptFinishesTheJob() {
    {
      PromptOnThread prompt(kContinueFlags);
      QTRY_VERIFY_WITH_TIMEOUT(CPrompt2Dlg::GetInstance()->isVisible(), kWaitMs);
      CPrompt2Dlg::GetInstance()->close();
      // Closing the window gives the third answer, as Escape does below; only the Cancel button
      // gives IDCANCEL.
      QCOMPARE(prompt.Answer(), PROMPT_ID_THIRD);
    }
    {
      PromptOnThread prompt(kContinueFlags);
      QTRY_VERIFY_WITH_TIMEOUT(CPrompt2Dlg::GetInstance()->isVisible(), kWaitMs);
      QTest::keyClick(CPrompt2Dlg::GetInstance(), Qt::Key_Escape);
      QCOMPARE(prompt.Answer(), PROMPT_ID_THIRD);
    }
    {
      PromptOnThread prompt(kContinueFlags);
      QTRY_VERIFY_WITH_TIMEOUT(CPrompt2Dlg::GetInstance()->isVisible(), kWaitMs);
      QTest::mouseClick(CPrompt2Dlg::GetInstance()->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
      QCOMPARE(prompt.Answer(), IDCANCEL);
    }
    // OK continues, Cancel discards, and the third answer finishes the job.
    QCOMPARE(ContinueAnswerOf(IDOK), ContinueAnswer::kContinue);
    QCOMPARE(ContinueAnswerOf(IDCANCEL), ContinueAnswer::kDiscard);
    QCOMPARE(ContinueAnswerOf(PROMPT_ID_THIRD), ContinueAnswer::kFinish);
  }

  // A request answers the continue question of the session's job, and no other question: while
  // a cancelled job waits for its keep-or-discard answer the request is refused.
  void scannerRequestAnswersOnlyTheContinueQuestion() {
    CZvScanDlg& panel = *m_host->m_pScanDlg;
    // The job buttons start out disabled; the done event at the end is expected to enable them
    // again.
    panel.EnableButtons(false);
    const std::shared_ptr<CScanJob> job = ContinuousJob();
    // ContinuousJob has already run the press and the batch start, so the session is now asking
    // this job whether to continue.
    QVERIFY(m_session->AskingToContinue(job));
    {
      PromptOnThread prompt(kContinueFlags);
      QTRY_VERIFY_WITH_TIMEOUT(CPrompt2Dlg::GetInstance()->isVisible(), kWaitMs);
      // The scanner's device event answers the open continue prompt with OK.
      PostMessage(panel.Handle(), WM_SCAN_EVENT, SCAN_EVENT_DEVICE, 0);
      QCOMPARE(prompt.Answer(), IDOK);
    }
    m_session->ContinueAnswered(job);
    // The answer is reported and a second batch starts; the file added below gives the cancel
    // pages to keep or discard.
    m_session->BatchStarting(job);
    QTemporaryDir pages;
    const QString page = pages.filePath("page.jpg");
    {
      QFile file(page);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    job->AddFile(page.toStdU16String().c_str());
    // A cancel during the batch asks for the batch to be cancelled and leaves the session in
    // kCancelPending.
    QCOMPARE(m_session->Handle(SessionEvent::kCancel), SessionAction::kCancelBatch);
    QCOMPARE(m_session->State(), SessionState::kCancelPending);
    {
      // A yes-no prompt asks the keep-or-discard question.
      PromptOnThread prompt(PROMPT_BTN_OK | PROMPT_BTN_CANCEL | PROMPT_YESNO);
      QTRY_VERIFY_WITH_TIMEOUT(CPrompt2Dlg::GetInstance()->isVisible(), kWaitMs);
      PostMessage(panel.Handle(), WM_SCAN_EVENT, SCAN_EVENT_DEVICE, 0);
      // The request is refused with a notice; the question stays open until it is answered.
      QTRY_VERIFY_WITH_TIMEOUT(m_host->Tray()->BalloonText().startsWith("The scan job in hand"), kWaitMs);
      QVERIFY(CPrompt2Dlg::GetInstance()->isVisible());
      QTest::mouseClick(CPrompt2Dlg::GetInstance()->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
      QCOMPARE(prompt.Answer(), IDCANCEL);
    }
    job->TakeFiles();
    // The files are taken off the job first, and JobEnded must then report true.
    QVERIFY(m_session->JobEnded(job));
    PostMessage(panel.Handle(), WM_SCAN_EVENT, SCAN_EVENT_DONE, 0);
    // Job button 1 becoming enabled is the sign that the done event has reached the panel.
    QTRY_VERIFY_WITH_TIMEOUT(panel.JobButton(1)->isEnabled(), kWaitMs);
  }

 private:
  // A continuous job whose batch the session runs.
  std::shared_ptr<CScanJob> ContinuousJob() {
    JobOptions options;
    options.continuous = true;
    CHLDObject* hld = CHLDObject::GetInstance();
    // The job is built on the hardware layer's port and shell, then the press and the batch start
    // are handed to the session.
    auto job = std::make_shared<CScanJob>(hld->m_HardwareLayerPort, hld->m_Shell, options);
    m_session->Handle(SessionEvent::kPress);
    m_session->BatchStarting(job);
    return job;
  }

  // cleanup destroys these in its own order, not in the reverse of their declaration.
  std::unique_ptr<QuillonFixture> m_fixture;
  std::unique_ptr<ScanSession> m_session;
  std::unique_ptr<CScannerStatusDlg> m_status;
  std::unique_ptr<CBgrdlg> m_host;
  std::unique_ptr<CScanUiBridge> m_bridge;
};

QTEST_MAIN(TrayWindowsTest)
#include "tst_tray_windows.moc"
