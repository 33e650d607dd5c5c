// The prompts: captions by flags, answers, the check box, texts kept between prompts, and
// prompts asked from other threads and at the same time.
#include "widgets/CPrompt.h"
#include "widgets/CPrompt2Dlg.h"
#include "UiTestSupport.h"
#include "WindowMessages.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Drives the modal prompts through ShowPrompt2 and ShowPrompt and checks what they show and what
// they return. Before each blocking call, a test arms a polling timer with WhenShown. Once a
// prompt window is visible, that timer's action reads the window into a PromptView by the widgets'
// object names. It then answers by clicking, closing or pressing Escape, which lets the blocking
// call return. Worker-thread tests ask from std::jthread while the UI thread waits in QTRY macros,
// so the event loop keeps running. init and cleanup give each test a fresh scratch folder,
// slot-number texts, an empty log and no leftover prompt instance.
struct Caption {
  bool visible;
  QString text;
};

// A snapshot taken while the prompt is open, so the checks can run after the blocking call has
// returned and the window is hidden; pictureCorner is one pixel of a window grab, used to tell
// which picture was shown.
struct PromptView {
  QString title, head, text;
  Caption ok, cancel, third, check;
  bool ticked = false;
  QRgb pictureCorner = 0;
};

// Returns null when no child of type T carries that object name; the names follow the dialog's
// control ids.
template <class T>
T* Child(QWidget* parent, const char* name) {
  return parent->findChild<T*>(QString::fromLatin1(name));
}

// Must run while the prompt is shown, because button visibility is read from the live widgets and
// the corner pixel comes from grabbing the whole window.
PromptView Read(CPrompt2Dlg* prompt) {
  auto caption = [&](const char* name) {
    auto* b = Child<QAbstractButton>(prompt, name);
    return Caption{b->isVisible(), b->text()};
  };
  PromptView view;
  view.title = prompt->windowTitle();
  view.head = Child<QLabel>(prompt, "1081")->text();
  view.text = Child<QLabel>(prompt, "1082")->text();
  view.ok = caption("IDOK");
  view.cancel = caption("IDCANCEL");
  view.third = caption("1000");
  view.check = caption("1041");
  view.ticked = Child<QCheckBox>(prompt, "1041")->isChecked();
  view.pictureCorner = prompt->grab().toImage().pixel(20, 20);
  return view;
}

// Once a prompt of type T is visible, `act` reads and answers it (on the UI thread).
template <class T>
void WhenShown(std::function<void(T*)> act) {
  // The timer keeps polling every 2 ms until a visible top-level T exists, then schedules its own
  // deletion and runs act with that window.
  auto* poll = new QTimer;
  // The timer is created on the calling thread and is its own context object, so act runs on that
  // thread's event loop and the connection goes away with the timer.
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    T* prompt = VisibleTopLevel<T>();
    if (prompt == nullptr) return;
    poll->deleteLater();
    act(prompt);
  });
  // Started before the caller blocks; the modal call's event processing is what fires it.
  poll->start(2);
}

void Click(QWidget* prompt, const char* name) { Child<QAbstractButton>(prompt, name)->click(); }

// The lambda copies the view and answerButton pointers, so the PromptView must outlive the modal
// call; it does, because ShowPrompt2 blocks until the click. Returns ShowPrompt2's answer.
int AskAndAnswer(int flags, const PromptLabels* labels, int* check, PromptView* view, const char* answerButton) {
  WhenShown<CPrompt2Dlg>([=](CPrompt2Dlg* prompt) {
    *view = Read(prompt);
    Click(prompt, answerButton);
  });
  // Text, head and caption are fixed and the picture path is empty, so only the flags, labels and
  // check value vary between callers.
  return ShowPrompt2(u"text", u"head", u"caption", u"", flags, labels, check);
}

}  // namespace

class TestPrompts : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void captionsFollowTheFlags_data();
  void captionsFollowTheFlags();
  void everyWayOfClosingAnswers_data();
  void everyWayOfClosingAnswers();
  void checkBoxValueGoesBackOnEveryClose();
  void scannerButtonConfirmsAVisiblePrompt();
  void textsAndPictureCarryOverAsSetParmSays();
  void textIsShownWithItsAmpersand();
  void promptFromAWorkerIsAnsweredOnTheUiThread();
  void twoPromptsAtOnceTakeTurns();
  void aUiThreadPromptWaitsForAWorkersPrompt();
  void smallPromptCaptionsAndAnswers_data();
  void smallPromptCaptionsAndAnswers();
  // Last: it ends every later question of this program.
  void endingModalsLeavesNothingBorrowed();

 private:
  // Created in init and deleted in cleanup, so the PNG files written into it last for one test
  // only.
  QTemporaryDir* m_folder = nullptr;
};

void TestPrompts::init() {
  m_folder = new QTemporaryDir;
  // Makes the captions comparable with SlotText(n) in the data rows; clearing the log lets the
  // SetParm test expect exactly one line.
  UseSlotNumberTexts();
  ClearLoggedLines();
}

void TestPrompts::cleanup() {
  // Deleting the shared instance keeps one test's remembered text, head and picture from showing
  // up in the next test.
  CPrompt2Dlg::DeleteInstance();
  delete m_folder;
}

void TestPrompts::captionsFollowTheFlags_data() {
  QTest::addColumn<int>("flags");
  QTest::addColumn<QStringList>("labels");
  QTest::addColumn<QStringList>("expected");  // OK, Cancel, third, check box; "-" = hidden
  // Each row pairs flags with the expected captions. For example, flags 3 with labels {A} puts A
  // on OK and falls back to slot 35 on Cancel, while flags 19 keeps slots 75 and 76 even when
  // labels are passed.
  const QStringList three{"Scan", "Skip", "Do not ask again"};
  QTest::newRow("11 with three labels") << 11 << three << QStringList{"Scan", "Skip", "-", "Do not ask again"};
  QTest::newRow("1 alone") << 1 << QStringList{} << QStringList{SlotText(36), "-", "-", "-"};
  QTest::newRow("39 continue") << 39 << QStringList{} << QStringList{SlotText(193), SlotText(35), SlotText(192), "-"};
  QTest::newRow("19 yes/no") << 19 << QStringList{} << QStringList{SlotText(75), SlotText(76), "-", "-"};
  QTest::newRow("19 yes/no ignores labels") << 19 << three << QStringList{SlotText(75), SlotText(76), "-", "-"};
  QTest::newRow("3 with two labels") << 3 << QStringList{"A", "B"} << QStringList{"A", "B", "-", "-"};
  QTest::newRow("3 with one label") << 3 << QStringList{"A"} << QStringList{"A", SlotText(35), "-", "-"};
  QTest::newRow("continue beats yes/no") << (0x20 | 0x10 | 3) << QStringList{}
                                         << QStringList{SlotText(193), SlotText(76), "-", "-"};
  QTest::newRow("check box without labels") << 9 << QStringList{} << QStringList{SlotText(36), "-", "-", "CheckBox"};
  QTest::newRow("third with three labels") << 7 << three << QStringList{"Scan", "Skip", "Do not ask again", "-"};
}

void TestPrompts::captionsFollowTheFlags() {
  QFETCH(int, flags);
  QFETCH(QStringList, labels);
  QFETCH(QStringList, expected);
  PromptLabels list;
  for (const QString& l : labels) list.push_back(l.toStdU16String());
  int check = 0;
  PromptView view;
  // An empty label list is passed as null, not as an empty PromptLabels.
  AskAndAnswer(flags, labels.isEmpty() ? nullptr : &list, &check, &view, "IDOK");
  const Caption shown[] = {view.ok, view.cancel, view.third, view.check};
  for (int i = 0; i < 4; ++i) {
    // A hidden button compares as "-", so one comparison checks both visibility and caption.
    QCOMPARE(shown[i].visible ? shown[i].text : QString("-"), expected[i]);
  }
}

void TestPrompts::everyWayOfClosingAnswers_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("expected");
  // Every way of closing except the OK and third buttons must answer IDCANCEL; "wm_close" is
  // exercised through reject().
  QTest::newRow("OK") << "IDOK" << IDOK;
  QTest::newRow("Cancel") << "IDCANCEL" << IDCANCEL;
  QTest::newRow("third") << "1000" << PROMPT_ID_THIRD;
  QTest::newRow("close box") << "close" << IDCANCEL;
  QTest::newRow("Escape") << "escape" << IDCANCEL;
  QTest::newRow("posted WM_CLOSE") << "wm_close" << IDCANCEL;
}

void TestPrompts::everyWayOfClosingAnswers() {
  QFETCH(QString, how);
  QFETCH(int, expected);
  WhenShown<CPrompt2Dlg>([how](CPrompt2Dlg* prompt) {
    if (how == "close") {
      prompt->close();
    } else if (how == "escape") {
      QTest::keyClick(prompt, Qt::Key_Escape);
    } else if (how == "wm_close") {
      prompt->reject();
    } else {
      Click(prompt, how.toLatin1().constData());
    }
  });
  // Flags 39 without labels show all three buttons (see the "39 continue" caption row), so the
  // third button "1000" exists to click.
  QCOMPARE(ShowPrompt2(u"Continue?", u"head", u"caption", u"", 39, nullptr, nullptr), expected);
  // After the return the instance still exists but is hidden; cleanup deletes it.
  QVERIFY(!CPrompt2Dlg::GetInstance()->isVisible());
}

void TestPrompts::checkBoxValueGoesBackOnEveryClose() {
  PromptView view;
  // check starts at 1 and view.ticked comes out true, so the box is seeded from the caller's
  // value; unticking it before OK writes 0 back.
  int check = 1;
  WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* prompt) {
    view = Read(prompt);
    Child<QCheckBox>(prompt, "1041")->setChecked(false);
    Click(prompt, "IDOK");
  });
  QCOMPARE(ShowPrompt2(u"text", u"", u"c", u"", 11, nullptr, &check), IDOK);
  QVERIFY(view.ticked);
  QCOMPARE(check, 0);

  WhenShown<CPrompt2Dlg>([](CPrompt2Dlg* prompt) {
    Child<QCheckBox>(prompt, "1041")->setChecked(true);
    prompt->close();
  });
  // Closing by the close box still writes the box state back: 1 here, after ticking it.
  QCOMPARE(ShowPrompt2(u"text", u"", u"c", u"", 11, nullptr, &check), IDCANCEL);
  QCOMPARE(check, 1);

  // Without the check-box flag the caller's value is left alone.
  check = 7;
  // Flags 3 show no check box (see the caption rows), so the value 7 must survive the call
  // untouched.
  QCOMPARE(AskAndAnswer(3, nullptr, &check, &view, "IDCANCEL"), IDCANCEL);
  QCOMPARE(check, 7);
}

void TestPrompts::scannerButtonConfirmsAVisiblePrompt() {
  int check = 0;
  WhenShown<CPrompt2Dlg>([](CPrompt2Dlg* prompt) {
    Child<QCheckBox>(prompt, "1041")->setChecked(true);
    // Calling OnBnClickedOk directly, rather than clicking the button, must also answer IDOK and
    // write the box state.
    prompt->OnBnClickedOk();
  });
  QCOMPARE(ShowPrompt2(u"text", u"", u"c", u"", 11, nullptr, &check), IDOK);
  QCOMPARE(check, 1);
}

void TestPrompts::textsAndPictureCarryOverAsSetParmSays() {
  // A 48×48 red PNG in the scratch folder, passed as the picture argument.
  const std::u16string red = MakePng(m_folder->path(), "red.png", {48, 48}, Qt::red).toStdU16String();
  PromptView view;
  WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* p) {
    view = Read(p);
    Click(p, "IDOK");
  });
  ShowPrompt2(u"first", u"head one", u"caption one", red, 1, nullptr, nullptr);
  QCOMPARE(view.title, QString("caption one"));
  QCOMPARE(QColor(view.pictureCorner), QColor(Qt::red));

  // No text: logged, and the previous prompt is shown again with its flags.
  WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* p) {
    view = Read(p);
    Click(p, "IDOK");
  });
  ShowPrompt2(u"", u"head two", u"caption two", u"", 3, nullptr, nullptr);
  QCOMPARE(view.text, QString("first"));
  QCOMPARE(view.head, QString("head one"));
  // Cancel stays hidden, which shows the earlier call's flags 1 were kept rather than the 3 passed
  // here; "head two" was dropped as well.
  QVERIFY(!view.cancel.visible);
  const std::vector<std::string> lines = LoggedLines();
  // Exactly one line is logged for the empty text.
  QCOMPARE(lines.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(lines[0]), QString("4 CPrompt2Dlg CPrompt2Dlg::SetParm:提示信息为空！"));

  // A picture without a caption is ignored; no head text keeps the old one.
  const std::u16string blue = MakePng(m_folder->path(), "blue.png", {48, 48}, Qt::blue).toStdU16String();
  WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* p) {
    view = Read(p);
    Click(p, "IDOK");
  });
  ShowPrompt2(u"second", u"", u"", blue, 1, nullptr, nullptr);
  QCOMPARE(view.text, QString("second"));
  QCOMPARE(view.head, QString("head one"));
  QCOMPARE(view.title, QString("caption one"));
  // Still red, so the blue picture given without a caption left the earlier picture in place.
  QCOMPARE(QColor(view.pictureCorner), QColor(Qt::red));

  // A caption without a picture replaces the picture by none.
  WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* p) {
    view = Read(p);
    Click(p, "IDOK");
  });
  ShowPrompt2(u"third", u"", u"caption three", u"", 1, nullptr, nullptr);
  QCOMPARE(view.title, QString("caption three"));
  QVERIFY(QColor(view.pictureCorner) != QColor(Qt::red));
}

void TestPrompts::textIsShownWithItsAmpersand() {
  QImage withAmpersand, withoutAmpersand;
  // Grabs the text label's pixels; the second text has the & removed, so equal images would mean
  // the & was not drawn.
  auto grabText = [](QImage* out) {
    WhenShown<CPrompt2Dlg>([out](CPrompt2Dlg* p) {
      *out = Child<QLabel>(p, "1082")->grab().toImage();
      Click(p, "IDOK");
    });
  };
  grabText(&withAmpersand);
  ShowPrompt2(u"Tom & Jerry", u"h", u"c", u"", 1, nullptr, nullptr);
  grabText(&withoutAmpersand);
  ShowPrompt2(u"Tom  Jerry", u"h", u"c", u"", 1, nullptr, nullptr);
  QVERIFY(withAmpersand != withoutAmpersand);
}

void TestPrompts::promptFromAWorkerIsAnsweredOnTheUiThread() {
  bool answeredOnUi = false;
  WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* p) {
    // WhenShown's timer lives on the UI thread, so this confirms that the worker's prompt is shown
    // and answered there.
    answeredOnUi = QThread::currentThread() == qApp->thread();
    Child<QCheckBox>(p, "1041")->setChecked(true);
    Click(p, "1000");
  });
  std::atomic<int> answer{0};
  int check = 0;
  // The labels and check live on this stack and reach the worker by pointer; joining the worker
  // before returning keeps them alive for the whole call.
  const PromptLabels labels{u"Continue", u"Cancel", u"Finish"};
  std::jthread worker([&] { answer = ShowPrompt2(u"Next batch?", u"", u"c", u"", 15, &labels, &check); });
  // QTRY_COMPARE spins the event loop, which lets the timer and the prompt run while the worker
  // blocks.
  QTRY_COMPARE(answer.load(), PROMPT_ID_THIRD);
  worker.join();
  QVERIFY(answeredOnUi);
  QCOMPARE(check, 1);
}

// Both workers ask at once, and answerVisible picks the answer by the text shown, so A gets IDOK
// and B gets IDCANCEL whichever of them opens first.
void TestPrompts::twoPromptsAtOnceTakeTurns() {
  std::atomic<int> answerA{0}, answerB{0};
  std::jthread a([&] { answerA = ShowPrompt2(u"A", u"", u"c", u"", 3, nullptr, nullptr); });
  std::jthread b([&] { answerB = ShowPrompt2(u"B", u"", u"c", u"", 3, nullptr, nullptr); });
  QStringList order;
  auto answerVisible = [&] {
    CPrompt2Dlg* p = VisibleTopLevel<CPrompt2Dlg>();
    const QString text = Child<QLabel>(p, "1082")->text();
    order << text;
    Click(p, text == "A" ? "IDOK" : "IDCANCEL");
  };
  // Waits on the UI thread with events running until the first prompt appears.
  QTRY_VERIFY(VisibleTopLevel<CPrompt2Dlg>() != nullptr);
  answerVisible();
  // The second prompt opens only once the first is answered, and shows its own text.
  QTRY_VERIFY(VisibleTopLevel<CPrompt2Dlg>() != nullptr);
  answerVisible();
  a.join();
  b.join();
  QCOMPARE(order.size(), 2);
  // Two different texts show that the second opening was not the first prompt shown again.
  QVERIFY(order[0] != order[1]);
  QCOMPARE(answerA.load(), IDOK);
  QCOMPARE(answerB.load(), IDCANCEL);
}

// The worker's prompt is opened first and the UI thread's own ShowPrompt2 queues behind it. The
// inner WhenShown is armed only after the worker's prompt is answered, so it catches the UI prompt
// next.
void TestPrompts::aUiThreadPromptWaitsForAWorkersPrompt() {
  std::atomic<int> workerAnswer{0};
  std::jthread worker([&] { workerAnswer = ShowPrompt2(u"worker", u"", u"c", u"", 3, nullptr, nullptr); });
  QTRY_VERIFY(VisibleTopLevel<CPrompt2Dlg>() != nullptr);
  QStringList seen;
  WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* p) {
    seen << Child<QLabel>(p, "1082")->text();
    Click(p, "IDCANCEL");
    WhenShown<CPrompt2Dlg>([&](CPrompt2Dlg* next) {
      seen << Child<QLabel>(next, "1082")->text();
      Click(next, "IDOK");
    });
  });
  QCOMPARE(ShowPrompt2(u"ui", u"", u"c", u"", 3, nullptr, nullptr), IDOK);
  worker.join();
  QCOMPARE(workerAnswer.load(), IDCANCEL);
  QCOMPARE(seen, (QStringList{"worker", "ui"}));
}

void TestPrompts::smallPromptCaptionsAndAnswers_data() {
  QTest::addColumn<int>("yesNo");
  QTest::addColumn<QString>("answerWith");
  QTest::addColumn<QString>("okText");
  QTest::addColumn<QString>("cancelText");
  QTest::addColumn<int>("expected");
  // yesNo 1 is expected to show slots 75 and 76 on the buttons, and yesNo 0 to show slots 81 and
  // 35.
  QTest::newRow("yes/no, OK") << 1 << "IDOK" << SlotText(75) << SlotText(76) << IDOK;
  QTest::newRow("plain, Cancel") << 0 << "IDCANCEL" << SlotText(81) << SlotText(35) << IDCANCEL;
  QTest::newRow("plain, Escape") << 0 << "escape" << SlotText(81) << SlotText(35) << IDCANCEL;
}

void TestPrompts::smallPromptCaptionsAndAnswers() {
  QFETCH(int, yesNo);
  QFETCH(QString, answerWith);
  QFETCH(QString, okText);
  QFETCH(QString, cancelText);
  QFETCH(int, expected);
  QString ok, cancel, title, text;
  QSize size;
  WhenShown<CPrompt>([&](CPrompt* p) {
    ok = Child<QAbstractButton>(p, "IDOK")->text();
    cancel = Child<QAbstractButton>(p, "IDCANCEL")->text();
    title = p->windowTitle();
    text = Child<QTextEdit>(p, "1019")->toPlainText();
    size = p->size();
    if (answerWith == "escape") {
      QTest::keyClick(p, Qt::Key_Escape);
    } else {
      Click(p, answerWith.toLatin1().constData());
    }
  });
  std::atomic<int> answer{0};
  // Asked from a worker with "Print" as the window title and an empty third argument.
  std::jthread worker([&] { answer = ShowPrompt(u"Delete the images?", u"Print", u"", yesNo); });
  QTRY_COMPARE(answer.load(), expected);
  worker.join();
  QCOMPARE(ok, okText);
  QCOMPARE(cancel, cancelText);
  QCOMPARE(title, QString("Print"));
  QCOMPARE(text, QString("Delete the images?"));
  // The small prompt is expected at a fixed 410×175 size.
  QCOMPARE(size, QSize(410, 175));
}

// A's prompt is open with its box ticked while B and C wait behind it; C names 6 as the answer to
// give when it is ended. EndModals then ends all three.
void TestPrompts::endingModalsLeavesNothingBorrowed() {
  std::atomic<int> answerA{0}, answerB{0}, answerC{0};
  std::jthread a([&] {
    // The labels and check are heap-owned by the thread and freed as soon as its ShowPrompt2
    // returns, so any later write by the prompt would land in freed memory.
    auto labels = std::make_unique<PromptLabels>(PromptLabels{u"Scan", u"Skip", u"Never"});
    auto check = std::make_unique<int>(0);
    answerA = ShowPrompt2(u"A", u"", u"c", u"", 11, labels.get(), check.get());
  });
  QTRY_VERIFY(VisibleTopLevel<CPrompt2Dlg>() != nullptr);
  Child<QCheckBox>(VisibleTopLevel<CPrompt2Dlg>(), "1041")->setChecked(true);
  std::jthread b([&] {
    const PromptLabels labels{u"x", u"y", u"z"};
    int check = 0;
    answerB = ShowPrompt2(u"B", u"", u"c", u"", 11, &labels, &check);
  });
  // A question that would lose something when cancelled ends with the answer it names.
  std::jthread c([&] { answerC = ShowPrompt2(u"Continue?", u"", u"c", u"", 39, nullptr, nullptr, 6); });
  // Gives B and C time to start asking before EndModals runs.
  QTest::qWait(20);
  EndModals();
  a.join();
  b.join();
  c.join();
  QCOMPARE(answerA.load(), IDCANCEL);
  QCOMPARE(answerB.load(), IDCANCEL);
  // C gets the answer it named, 6, rather than IDCANCEL.
  QCOMPARE(answerC.load(), 6);
  // The open prompt was closed without writing into its gone caller's check value, and the
  // waiting ones never open.
  QTest::qWait(20);
  QCOMPARE(VisibleTopLevel<CPrompt2Dlg>(), static_cast<CPrompt2Dlg*>(nullptr));
  // New questions now return at once without a window: IDCANCEL, or the named answer 6 when one is
  // given.
  QCOMPARE(ShowPrompt2(u"C", u"", u"c", u"", 1, nullptr, nullptr), IDCANCEL);
  QCOMPARE(ShowPrompt2(u"D", u"", u"c", u"", 39, nullptr, nullptr, 6), 6);
}

QUILLON_UI_TEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
