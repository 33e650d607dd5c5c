// The window layer: posted messages and timers, modal questions from other threads, message
// boxes, the tray state, the shell and the exit signals.
#include "Clipboard.h"
#include "ExitSignals.h"
#include "MessageBox.h"
#include "Shell.h"
#include "TopWindow.h"
#include "TrayIcon.h"
#include "UiTestSupport.h"
#include "UiThread.h"
#include "WindowShape.h"
#include "WindowMessages.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <map>
#include <thread>

namespace {

// A dialog that is also a message window, so a posted close can reach it by handle.
class ClosableDialog : public QDialog, public CMsgWindow {
 public:
  ClosableDialog() : QDialog(nullptr), CMsgWindow(this) {}
};

// Set as the file URL handler, it records each URL QDesktopServices is asked to open instead of
// launching anything.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls.append(url); }
};

// Answers the next message box with the button of `which`, or by Escape when null.
void AnswerNextMessageBox(std::optional<QMessageBox::StandardButton> which, QString* seenText = nullptr,
                          bool* seenTopMost = nullptr) {
  // Polls every 5 ms rather than answering at once, because the box only exists once the call that
  // shows it is under way; it answers the first visible box it finds and then schedules its own
  // deletion.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [=] {
    QMessageBox* box = VisibleTopLevel<QMessageBox>();
    if (box == nullptr) return;
    if (seenText != nullptr) *seenText = box->text();
    if (seenTopMost != nullptr) *seenTopMost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (which) {
      box->button(*which)->click();
    } else {
      QTest::keyClick(box, Qt::Key_Escape);
    }
    poll->deleteLater();
  });
  poll->start(5);
}

}  // namespace

// Qt Test runs these private slots in the order they are declared, all in one application.
class TestPlatformUi : public QObject {
  Q_OBJECT

 private slots:
  void postsFromManyThreadsArriveOnTheUiThreadInOrder();
  void postToADestroyedWindowIsDropped();
  void postingWhileTheWindowIsDestroyedIsSafe();
  void postedCloseEndsADialog();
  void timersTickByIdUntilKilled();
  void timerSetFromAnotherThread();
  void callOnUiThreadRunsThere();
  void messageBoxAnswers_data();
  void messageBoxAnswers();
  void messageBoxFromAWorkerWaitsForTheUiThread();
  void trayKeepsItsStateWithoutAHost();
  void trayMenuIsRecorded();
  void startProgramPassesArgumentsWithoutAShell();
  void openWithDefaultAppOpensAFileUrl();
  void workAreaLiesOnTheDesktop();
  void captionIsStrictlyInsideTheTopBand();
  void termAndIntSignalsReachTheEventLoop();
  void clipboardTextGoesBothWays();
  void ownTopWindowIsTheFirstWithoutAParent();
  // Last: it ends every later question of this program.
  void endingModalsReleasesWaitingThreads();
};

void TestPlatformUi::postsFromManyThreadsArriveOnTheUiThreadInOrder() {
  RecordingWindow window;
  constexpr int kThreads = 4;
  constexpr int kPosts = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each of 4 threads posts 500 messages, its thread number in wParam and a running count in
    // lParam.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) PostMessage(window.Handle(), WM_SCAN_EVENT, static_cast<WParam>(t), i);
    });
  }
  for (std::thread& t : threads) t.join();
  // All 2000 posts must arrive; per sender lParam must rise by exactly one, so order holds within
  // a thread while threads may interleave.
  QTRY_COMPARE(window.messages.size(), std::size_t{kThreads * kPosts});
  std::map<WParam, LParam> last;
  for (const PostedMessage& m : window.messages) {
    QVERIFY(m.onUiThread);
    QCOMPARE(m.message, WM_SCAN_EVENT);
    auto it = last.find(m.wParam);
    if (it != last.end()) QCOMPARE(m.lParam, it->second + 1);
    last[m.wParam] = m.lParam;
  }
}

void TestPlatformUi::postToADestroyedWindowIsDropped() {
  auto* window = new RecordingWindow;
  const WndHandle handle = window->Handle();
  QVERIFY(IsWindow(handle));
  // A live window accepts a post; after deletion the same handle, and a default handle, are
  // refused.
  QVERIFY(PostMessage(handle, WM_UI_NOTIFY, 1, 2));
  delete window;
  QVERIFY(!IsWindow(handle));
  QVERIFY(!PostMessage(handle, WM_UI_NOTIFY, 1, 2));
  QVERIFY(!PostMessage(WndHandle{}, WM_UI_NOTIFY, 1, 2));
  // Lets the post accepted before deletion be processed within this test.
  QCoreApplication::processEvents();
}

void TestPlatformUi::postingWhileTheWindowIsDestroyedIsSafe() {
  auto* window = new RecordingWindow;
  const WndHandle handle = window->Handle();
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  // A worker posts nonstop while the UI thread deletes the window; the test passes when nothing
  // breaks and the handle ends invalid.
  std::thread poster([&] {
    while (!stop) accepted += PostMessage(handle, WM_UI_NOTIFY, 0, 0) ? 1 : 0;
  });
  // Waits for over 100 accepted posts, so deletion happens while deliveries are under way.
  QTRY_VERIFY(accepted > 100);
  delete window;
  // Handles the posts accepted before deletion while the poster keeps running.
  QCoreApplication::processEvents();
  stop = true;
  poster.join();
  QVERIFY(!IsWindow(handle));
}

void TestPlatformUi::postedCloseEndsADialog() {
  ClosableDialog dialog;
  dialog.show();
  QVERIFY(PostMessage(dialog.Handle(), WM_CLOSE_WINDOW, 0, 0));
  QTRY_VERIFY(!dialog.isVisible());
  // A posted close rejects the dialog rather than accepting it.
  QCOMPARE(dialog.result(), int(QDialog::Rejected));

  // A window of Qt's own (a folder browser) gets a handle by an attached CMsgWindow.
  QDialog browser;
  // The attached CMsgWindow gives a plain QDialog a handle without subclassing it.
  CMsgWindow browserHandle(&browser);
  browser.show();
  QVERIFY(PostMessage(browserHandle.Handle(), WM_CLOSE_WINDOW, 0, 0));
  QTRY_VERIFY(!browser.isVisible());
}

void TestPlatformUi::timersTickByIdUntilKilled() {
  RecordingWindow window;
  // Two ids run side by side, each ticking at least twice; killing one leaves the other running,
  // and killing an id never set returns false.
  QVERIFY(window.SetTimer(2, 1));
  QVERIFY(window.SetTimer(1003, 1));
  QTRY_VERIFY(std::count(window.timerTicks.begin(), window.timerTicks.end(), 2u) >= 2);
  QTRY_VERIFY(std::count(window.timerTicks.begin(), window.timerTicks.end(), 1003u) >= 2);
  QVERIFY(window.KillTimer(2));
  QVERIFY(!window.IsTimerRunning(2));
  QVERIFY(window.IsTimerRunning(1003));
  QVERIFY(!window.KillTimer(5));
  // After clearing, fresh ticks may only carry id 1003.
  window.timerTicks.clear();
  QTRY_VERIFY(std::count(window.timerTicks.begin(), window.timerTicks.end(), 1003u) >= 2);
  QCOMPARE(std::count(window.timerTicks.begin(), window.timerTicks.end(), 2u), 0);
}

void TestPlatformUi::timerSetFromAnotherThread() {
  RecordingWindow window;
  // SetTimer and KillTimer come from a worker joined at once; ticks still reach the window, and
  // QTRY lets the kill take effect through the event loop.
  std::thread([&] { window.SetTimer(1000, 1); }).join();
  QTRY_VERIFY(!window.timerTicks.empty());
  QCOMPARE(window.timerTicks.front(), 1000u);
  std::thread([&] { window.KillTimer(1000); }).join();
  QTRY_VERIFY(!window.IsTimerRunning(1000));
}

void TestPlatformUi::callOnUiThreadRunsThere() {
  // Called on the UI thread, the callable sees IsUiThread true and its result is returned.
  QVERIFY(CallOnUiThread([] { return IsUiThread(); }));
  bool ranOnUi = false;
  std::atomic<int> answer{0};
  std::jthread worker([&] {
    // From a worker the call returns only after the UI thread has run the callable, giving back
    // 42; QTRY keeps the UI event loop turning meanwhile.
    answer = CallOnUiThread([&] {
      ranOnUi = IsUiThread();
      return 42;
    });
  });
  QTRY_COMPARE(answer.load(), 42);
  worker.join();
  QVERIFY(ranOnUi);
}

void TestPlatformUi::messageBoxAnswers_data() {
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<int>("button");  // a standard button, or 0 for Escape
  QTest::addColumn<int>("expected");
  QTest::newRow("ok box, OK") << MB_OK << int(QMessageBox::Ok) << IDOK;
  // Escape on an OK-only box still answers IDOK, on an OK/Cancel box IDCANCEL; the icon and
  // top-most flags leave the answer unchanged.
  QTest::newRow("ok box, Escape") << (MB_OK | MB_ICONWARNING) << 0 << IDOK;
  QTest::newRow("ok/cancel, OK") << (MB_OKCANCEL | MB_ICONWARNING) << int(QMessageBox::Ok) << IDOK;
  QTest::newRow("ok/cancel, Cancel") << MB_OKCANCEL << int(QMessageBox::Cancel) << IDCANCEL;
  QTest::newRow("ok/cancel, Escape") << (MB_OKCANCEL | MB_TOPMOST) << 0 << IDCANCEL;
}

void TestPlatformUi::messageBoxAnswers() {
  QFETCH(unsigned, flags);
  QFETCH(int, button);
  QFETCH(int, expected);
  std::optional<QMessageBox::StandardButton> which;
  // A zero button leaves which empty, which makes the poller press Escape.
  if (button != 0) which = static_cast<QMessageBox::StandardButton>(button);
  // The poller is armed first, since ShowMessageBox returns only once the box is answered.
  AnswerNextMessageBox(which);
  QCOMPARE(ShowMessageBox(nullptr, "text", "Quillon", flags), expected);
}

void TestPlatformUi::messageBoxFromAWorkerWaitsForTheUiThread() {
  QString seenText;
  bool seenTopMost = false;
  // The poller runs on the UI thread, so the worker's box must show there, with its text and the
  // stay-on-top flag from MB_TOPMOST.
  AnswerNextMessageBox(QMessageBox::Cancel, &seenText, &seenTopMost);
  std::atomic<int> answer{0};
  std::jthread worker([&] {
    answer = ShowMessageBox(nullptr, "Dll load failed!", "Quillon",
                            MB_OKCANCEL | MB_ICONWARNING | MB_SYSTEMMODAL | MB_TOPMOST);
  });
  // QTRY turns the UI event loop, letting the box show and be answered while the worker waits.
  QTRY_COMPARE(answer.load(), IDCANCEL);
  worker.join();
  QCOMPARE(seenText, QString("Dll load failed!"));
  QVERIFY(seenTopMost);
}

void TestPlatformUi::trayKeepsItsStateWithoutAHost() {
  RecordingWindow host;
  // Without a tray host the icon still keeps its own state: added, icon, tip and balloon are
  // stored and read back.
  CTrayIcon tray(193, host.Handle(), WM_TRAY_NOTIFY);
  QVERIFY(!tray.HostAvailable());
  // A balloon before Add is refused.
  QVERIFY(!tray.ShowBalloon("text", "title"));
  QVERIFY(tray.Add());
  QVERIFY(tray.IsAdded());
  QPixmap picture(16, 16);
  picture.fill(Qt::green);
  tray.SetIcon(QIcon(picture), 184);
  // Texts are cut to fixed lengths: a 200-character tip keeps 127, a 300-character balloon 255 and
  // a 100-character title 63.
  tray.SetTip(QString(200, QChar('t')));
  QCOMPARE(tray.IconNumber(), 184);
  QVERIFY(!tray.Icon().isNull());
  QCOMPARE(tray.Tip(), QString(127, QChar('t')));
  QVERIFY(tray.ShowBalloon(QString(300, QChar('b')), QString(100, QChar('h'))));
  QCOMPARE(tray.BalloonText().size(), 255);
  QCOMPARE(tray.BalloonTitle().size(), 63);
  QVERIFY(tray.Remove());
  QVERIFY(!tray.IsAdded());
  // A second Remove fails.
  QVERIFY(!tray.Remove());
}

void TestPlatformUi::trayMenuIsRecorded() {
  RecordingWindow host;
  CTrayIcon tray(193, host.Handle(), WM_TRAY_NOTIFY);
  QMenu menu;
  QAction* tips = menu.addAction("Show Tooltips");
  tips->setData(32778);
  tips->setCheckable(true);
  tips->setChecked(true);
  QAction* preferences = menu.addAction("Preferences...");
  preferences->setData(32776);
  preferences->setEnabled(false);
  menu.addSeparator();
  menu.addAction("Exit")->setData(32772);
  // The menu closes itself after 20 ms, so TrackPopupMenu returns with no action chosen.
  QTimer::singleShot(20, &menu, [&menu] { menu.close(); });
  QCOMPARE(tray.TrackPopupMenu(menu), static_cast<QAction*>(nullptr));
  const std::vector<CTrayIcon::MenuItem>& items = tray.LastMenu();
  // The three actions are recorded without the separator, each with its data as command and its
  // checked, enabled and text state.
  QCOMPARE(items.size(), std::size_t{3});
  QCOMPARE(items[0].command, 32778);
  QVERIFY(items[0].checked);
  QCOMPARE(items[1].command, 32776);
  QVERIFY(!items[1].enabled);
  QCOMPARE(items[2].text, QString("Exit"));
}

void TestPlatformUi::startProgramPassesArgumentsWithoutAShell() {
  QTemporaryDir folder;
  // The name holds a space, a semicolon and $(id); passed without a shell, touch makes exactly
  // that one file and no other.
  const QString target = folder.filePath("a b; touch injected $(id).txt");
  QVERIFY(StartProgram("/usr/bin/touch", {target}));
  QTRY_VERIFY(QFile::exists(target));
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
  // An empty program path is refused.
  QVERIFY(!StartProgram("", {}));
}

void TestPlatformUi::openWithDefaultAppOpensAFileUrl() {
  QTemporaryDir folder;
  UrlCatcher catcher;
  // Routing file URLs to the catcher shows the URL without starting any application.
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  // The # and ? must be escaped in the URL for toLocalFile to give back the path unchanged.
  const QString path = folder.filePath("scan #1 ?.pdf");
  QVERIFY(OpenWithDefaultApp(path));
  QDesktopServices::unsetUrlHandler("file");
  QCOMPARE(catcher.urls.size(), 1);
  QVERIFY(catcher.urls[0].isLocalFile());
  QCOMPARE(catcher.urls[0].toLocalFile(), path);
  // An empty path is refused.
  QVERIFY(!OpenWithDefaultApp(""));
}

void TestPlatformUi::workAreaLiesOnTheDesktop() {
  QVERIFY(DesktopRect().isValid());
  QVERIFY(DesktopRect().contains(WorkArea()));
}

void TestPlatformUi::captionIsStrictlyInsideTheTopBand() {
  // For a 52-pixel band only 1 to 51 count as caption; the edges 0 and 52 do not.
  QVERIFY(!IsCaptionPoint(0, 52));
  QVERIFY(IsCaptionPoint(1, 52));
  QVERIFY(IsCaptionPoint(51, 52));
  QVERIFY(!IsCaptionPoint(52, 52));
}

void TestPlatformUi::termAndIntSignalsReachTheEventLoop() {
  std::vector<bool> calls;
  QVERIFY(InstallExitSignalHandler([&] { calls.push_back(IsUiThread()); }));
  // A second handler is refused while the first is installed.
  QVERIFY(!InstallExitSignalHandler([] {}));
  std::raise(SIGTERM);
  QTRY_COMPARE(calls.size(), std::size_t{1});
  // SIGINT raised on another thread still runs the handler on the UI thread, as the recorded
  // IsUiThread values show.
  std::thread([] { std::raise(SIGINT); }).join();
  QTRY_COMPARE(calls.size(), std::size_t{2});
  QVERIFY(calls[0] && calls[1]);
}

void TestPlatformUi::endingModalsReleasesWaitingThreads() {
  std::atomic<int> answer{0};
  std::jthread worker([&] { answer = ShowMessageBox(nullptr, "Continue?", "Quillon", MB_OKCANCEL); });
  QTRY_VERIFY(VisibleTopLevel<QMessageBox>() != nullptr);
  // Ends the open question; the worker waiting on it gets IDCANCEL.
  EndModals();
  QTRY_COMPARE(answer.load(), IDCANCEL);
  worker.join();
  // The box goes with its question, and later ones never show.
  QCOMPARE(VisibleTopLevel<QMessageBox>(), static_cast<QMessageBox*>(nullptr));
  // A later box, even on the UI thread, returns IDCANCEL straight away with no poller to answer
  // it.
  QCOMPARE(ShowMessageBox(nullptr, "Later", "Quillon", MB_OK), IDCANCEL);
  QCoreApplication::processEvents();
  QCOMPARE(VisibleTopLevel<QMessageBox>(), static_cast<QMessageBox*>(nullptr));
}

void TestPlatformUi::clipboardTextGoesBothWays() {
  // The A functions carry UTF-8 both ways; the non-ASCII bytes must survive the trip through Qt's
  // clipboard.
  QVERIFY(SetClipboardTextA("Scan 12 \xc3\xa4"));
  QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Scan 12 \xc3\xa4"));
  QGuiApplication::clipboard()->setText(QStringLiteral("from the desktop"));
  std::string text = "stale";
  // The stale value must be overwritten by the clipboard text.
  QVERIFY(GetClipboardTextA(text));
  QCOMPARE(QString::fromStdString(text), QStringLiteral("from the desktop"));
  QGuiApplication::clipboard()->clear();
  // An empty clipboard still succeeds and yields an empty string, not the earlier text.
  QVERIFY(GetClipboardTextA(text));
  QVERIFY(text.empty());
}

// A window with a parent is never the answer; of those without, the one made first is.
void TestPlatformUi::ownTopWindowIsTheFirstWithoutAParent() {
  // A top window left by earlier tests stays the answer, so the expected value depends on what
  // existed before.
  QWidget* const before = FindOwnTopWindow();
  QWidget first;
  first.show();
  QDialog child(&first);
  child.show();
  QWidget second;
  second.show();
  QCOMPARE(FindOwnTopWindow(), before != nullptr ? before : &first);
  QVERIFY(FindOwnTopWindow() != &child);
}

QUILLON_UI_TEST_MAIN(TestPlatformUi)
#include "tst_platform_ui.moc"
