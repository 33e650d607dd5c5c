// The edge-correction and background-colour dialogs, with a job record of the test's own.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>


#include "CBackColSmtDlg.h"
#include "CCfgObject.h"
#include "CEdgeCrt.h"
#include "widgets/CPngButton.h"
#include "SettingsFixture.h"
#include "SettingsTestSupport.h"
#include "StatusReport.h"

namespace {

struct Margins {
  int up, down, left, right;
};

// fill is 0 for auto, 1 for black and 2 for white; any other value, such as -1, leaves all three
// flags false.
ButtonCfg EdgeRecord(Margins m, int fill) {
  ButtonCfg record{};
  record.nFiledAreaUp = m.up;
  record.nFiledAreaDown = m.down;
  record.nFiledAreaLeft = m.left;
  record.nFiledAreaRight = m.right;
  record.bFliedColorAuto = fill == 0;
  record.bFliedColorBlack = fill == 1;
  record.bFliedColorWhite = fill == 2;
  return record;
}

// Closes the next message box the moment it shows, and remembers that one showed and its text.
void AnswerNextBox(bool* pShown, QString* pText = nullptr) {
  // Runs once the event loop turns after the OK click and waits for a modal widget other than the
  // edge dialog. The text is kept only when that widget is a QMessageBox and pText was given.
  QTimer::singleShot(0, [pShown, pText] {
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr &&
                                 qobject_cast<CEdgeCrt*>(QApplication::activeModalWidget()) == nullptr,
                             kWaitMs);
    *pShown = true;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && pText) *pText = box->text();
    QApplication::activeModalWidget()->close();
  });
}

// Copies the whole table and returns the first message for the code, or an empty string when there
// is none.
QString MessageText(int nCode) {
  ErrorInfo table[ERRORINFO_COUNT];
  CCfgObject::GetInstance()->CopyErrorInfo(table);
  for (const ErrorInfo& entry : table) {
    if (entry.nErrorCode == nCode && entry.szMessage != nullptr) return QString::fromUtf16(entry.szMessage);
  }
  return {};
}

// i is 0 for up, 1 for down, 2 for left and 3 for right.
QLineEdit* Margin(CEdgeCrt& dialog, int i) { return Child<QLineEdit>(&dialog, 1019 + i); }

}  // namespace

class SettingsDialogsTest : public QObject {
  Q_OBJECT

 private:
  SettingsFixture* m_fixture = nullptr;

 private slots:
  void init() { m_fixture = new SettingsFixture; }
  void cleanup() {
    delete m_fixture;
    m_fixture = nullptr;
  }

  // Left and right always take up's value, so whether the margins start locked depends on up
  // equalling down. A stored 30 is shown as 20, and auto shows 20 everywhere.
  void edgeOpening_data() {
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("fill");
    QTest::addColumn<bool>("bLocked");
    QTest::addColumn<bool>("bPreview");
    QTest::addColumn<int>("shownDown");
    QTest::newRow("equal margins, black: locked") << 5 << 5 << 1 << true << true << 5;
    QTest::newRow("different margins, white") << 5 << 7 << 2 << false << true << 7;
    QTest::newRow("auto: all 20, no preview") << 5 << 7 << 0 << false << false << 20;
    QTest::newRow("stored above the range") << 30 << 30 << 1 << true << true << 20;
  }
  void edgeOpening() {
    QFETCH(int, up);
    QFETCH(int, down);
    QFETCH(int, fill);
    QFETCH(bool, bLocked);
    QFETCH(bool, bPreview);
    QFETCH(int, shownDown);
    ButtonCfg record = EdgeRecord({up, down, up, up}, fill);
    CEdgeCrt dialog(record);
    dialog.show();
    QCOMPARE(dialog.m_bLock, bLocked);
    QCOMPARE(Margin(dialog, 1)->text(), QString::number(shownDown));
    // Down is editable only when unlocked and not auto; up is editable whenever the fill is not
    // auto.
    QCOMPARE(Margin(dialog, 1)->isEnabled(), !bLocked && fill != 0);
    QCOMPARE(Margin(dialog, 0)->isEnabled(), fill != 0);
    // Label 1011 holds the preview image.
    QCOMPARE(!Child<QLabel>(&dialog, 1011)->pixmap().isNull(), bPreview);
  }

  void edgeMarginsFollowTheRules() {
    ButtonCfg record = EdgeRecord({5, 5, 5, 5}, 1);
    CEdgeCrt dialog(record);
    dialog.show();
    // 25 is clamped to 20, and while locked the other three margins follow it.
    Margin(dialog, 0)->setText(QStringLiteral("25"));
    QCOMPARE(dialog.m_nUp, 20);
    for (int i = 1; i < 4; ++i) QCOMPARE(Margin(dialog, i)->text(), QStringLiteral("20"));
    // Button 1000 turns the lock off, after which editing left leaves down alone and a cleared
    // right counts as 0.
    Child<CPngButton>(&dialog, 1000)->click();
    QVERIFY(!dialog.m_bLock);
    Margin(dialog, 2)->setText(QStringLiteral("3"));
    Margin(dialog, 3)->clear();
    QCOMPARE(dialog.m_nRight, 0);
    QCOMPARE(Margin(dialog, 1)->text(), QStringLiteral("20"));
  }

  // A refused OK writes nothing, so Cancel afterwards leaves the record as it was.
  void edgeOkWithAnEmptyMarginWritesNothing() {
    ButtonCfg record = EdgeRecord({5, 6, 7, 8}, 2);
    record.nFileAreaUnit = 0;
    const ButtonCfg before = record;
    CEdgeCrt dialog(record);
    dialog.show();
    Child<QRadioButton>(&dialog, 1068)->click();
    Margin(dialog, 2)->clear();
    bool bPrompted = false;
    QString text;
    AnswerNextBox(&bPrompted, &text);
    // An empty margin makes OK refuse and keep the dialog open.
    Child<QPushButton>(&dialog, IDOK)->click();
    QVERIFY(bPrompted);
    // The notice comes from the language's message table, not from the code.
    QCOMPARE(text, MessageText(STATUS_NOT_AN_INTEGER));
    QVERIFY(dialog.isVisible());
    Child<QPushButton>(&dialog, IDCANCEL)->click();
    QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));
    // Radio 1068 was clicked before the refused OK, yet no byte of the record has changed.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&record), sizeof record),
             QByteArray(reinterpret_cast<const char*>(&before), sizeof before));
  }

  void edgeOkStores_data() {
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("storedUnit");
    // Choosing auto stores 20 in all margins. Fill -1 stores no colour and keeps up at 5. Unit 3
    // is stored as -1.
    QTest::newRow("auto after black: 20 everywhere") << 1 << 1067 << 0 << 20 << 0;
    QTest::newRow("no fill chosen") << -1 << 0 << 0 << 5 << 0;
    QTest::newRow("unknown unit") << 1 << 0 << 3 << 5 << -1;
  }
  void edgeOkStores() {
    QFETCH(int, fill);
    QFETCH(int, click);
    QFETCH(int, unit);
    QFETCH(int, up);
    QFETCH(int, storedUnit);
    ButtonCfg record = EdgeRecord({5, 6, 5, 5}, fill);
    record.nFileAreaUnit = unit;
    CEdgeCrt dialog(record);
    dialog.show();
    if (click != 0) Child<QRadioButton>(&dialog, click)->click();
    Child<QPushButton>(&dialog, IDOK)->click();
    QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(record.nFiledAreaUp, up);
    QCOMPARE(record.nFiledAreaDown, click == 1067 ? 20 : 6);
    QCOMPARE(record.nFileAreaUnit, storedUnit);
    QCOMPARE(record.bFliedColorAuto, click == 1067 ? 1 : 0);
    QCOMPARE(record.bFliedColorBlack, fill == 1 && click == 0 ? 1 : 0);
    QCOMPARE(record.bFliedColorWhite, 0);
    // After switching to auto a preview is still shown, unlike a dialog that opens already on
    // auto.
    if (click == 1067) QVERIFY(!Child<QLabel>(&dialog, 1011)->pixmap().isNull());
  }

  void background_data() {
    QTest::addColumn<int>("bRemove");
    QTest::addColumn<int>("bSmooth");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("storedRemove");
    QTest::addColumn<int>("storedSmooth");
    QTest::addColumn<int>("storedLevel");
    // Clicking removal (1067) sets level 2 and clears smoothing. A smoothing level of 9 is stored
    // as 3 and -1 as 1.
    QTest::newRow("removal keeps its level") << 1 << 0 << 3 << 0 << 1 << 0 << 3;
    QTest::newRow("clicking removal sets 2") << 0 << 1 << 3 << 1067 << 1 << 0 << 2;
    QTest::newRow("smoothing above the range") << 0 << 1 << 9 << 0 << 0 << 1 << 3;
    QTest::newRow("smoothing below the range") << 0 << 1 << -1 << 0 << 0 << 1 << 1;
    QTest::newRow("nothing chosen") << 0 << 0 << 1 << 0 << 0 << 0 << 1;
  }
  void background() {
    QFETCH(int, bRemove);
    QFETCH(int, bSmooth);
    QFETCH(int, level);
    QFETCH(int, click);
    QFETCH(int, storedRemove);
    QFETCH(int, storedSmooth);
    QFETCH(int, storedLevel);
    ButtonCfg record{};
    record.bRemoveColor = bRemove;
    record.bSmoothing = bSmooth;
    record.nSmoothingParam = level;
    CBackColSmtDlg dialog(record);
    dialog.show();
    // Slider 1040 stays hidden in every row.
    QVERIFY(!Child<QSlider>(&dialog, 1040)->isVisible());
    if (click != 0) Child<QRadioButton>(&dialog, click)->click();
    Child<QPushButton>(&dialog, IDOK)->click();
    QCOMPARE(record.bRemoveColor, storedRemove);
    QCOMPARE(record.bSmoothing, storedSmooth);
    QCOMPARE(record.nSmoothingParam, storedLevel);
  }

  void backgroundCancelAndCloseStoreNothing() {
    ButtonCfg record{};
    record.bSmoothing = 1;
    record.nSmoothingParam = 3;
    CBackColSmtDlg dialog(record);
    dialog.show();
    Child<QRadioButton>(&dialog, 1067)->click();
    // The close arrives through the event loop, hence the wait. The removal click is not stored
    // and the level stays 3.
    PostMessage(dialog.Handle(), WM_CLOSE_WINDOW, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kWaitMs);
    QCOMPARE(record.bRemoveColor, 0);
    QCOMPARE(record.nSmoothingParam, 3);
  }
};

QTEST_MAIN(SettingsDialogsTest)
#include "tst_settings_dialogs.moc"
