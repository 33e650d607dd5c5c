// The settings window with its scan settings and page settings pages, on the offscreen platform,
// with the installed configuration library and the virtual scanner behind them.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "CCfgObject.h"
#include "CDestinationDlg.h"
#include "CHLDObject.h"
#include "CScanJob.h"
#include "CPageSettingDlg.h"
#include "widgets/CPngButton.h"
#include "CScanSettingDlg.h"
#include "CSettingDlg.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanSessionFlags.h"
#include "ScanWorker.h"
#include "SettingsFixture.h"
#include "SettingsTestSupport.h"
#include "widgets/UiEnv.h"

namespace {

// The window shown on a program folder of its own.
struct Shown {
  explicit Shown(const QString& model = QStringLiteral("DS-360"), int nLanguage = 1033) : fixture(model, nLanguage) {
    window = std::make_unique<CSettingDlg>([this] { ++panelShows; });
    window->show();
  }
  QComboBox* ScanTo() const { return Child<QComboBox>(window.get(), 1006); }
  QTabBar* Tabs() const { return Child<QTabBar>(window.get(), 1026); }
  void ChooseTab(int tab) const { Tabs()->setCurrentIndex(tab); }
  QLineEdit* Brightness() const { return Child<QLineEdit>(window->ScanSettingPage(), 1019); }
  void Press(int id) const { Child<QAbstractButton>(window.get(), id)->click(); }

  SettingsFixture fixture;
  std::unique_ptr<CSettingDlg> window;
  int panelShows = 0;
};

}  // namespace

namespace {

// Showing the destination page fills the texts it shows a choice for (an empty save folder
// becomes the Pictures folder it selects, an empty OCR language the first one offered): the
// saved file holds what the page showed.
void ExpectDestinationPageTexts(JobFile& expected, int destination, const ButtonCfg& record) {
  const std::pair<const char*, const char16_t*> texts[] = {
      {"szSaveFolder", record.szSaveFolder},   {"szFileNameTemplate", record.szFileNameTemplate},
      {"szFileFormat", record.szFileFormat},   {"szCompressionOption", record.szCompressionOption},
      {"szOCRLanguage", record.szOCRLanguage}, {"szApplication", record.szApplication},
      {"szPrinterName", record.szPrinterName}};
  for (const auto& [name, text] : texts) expected.Set(destination, name, QString::fromUtf16(text));
}

}  // namespace

class SettingsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensButtonOneOnTheDestinationTabEveryTime() {
    Shown shown;
    CSettingDlg& window = *shown.window;
    QCOMPARE(window.windowTitle(), UiText(20) + "(" + UiText(7) + ")");
    shown.Press(1009);
    QCOMPARE(window.ShownButton(), 3);
    QCOMPARE(window.windowTitle(), UiText(20) + "(" + UiText(9) + ")");
    shown.ChooseTab(2);
    QVERIFY(window.PageSettingPage()->isVisible());
    shown.Press(IDCANCEL);
    QVERIFY(!window.isVisible());
    QCOMPARE(shown.panelShows, 1);
    window.show();
    QCOMPARE(window.ShownButton(), 1);
    QCOMPARE(shown.Tabs()->currentIndex(), 0);
    QVERIFY(window.DestinationPage()->isVisible());
    QVERIFY(!window.PageSettingPage()->isVisible());
    QCOMPARE(window.windowTitle(), UiText(20) + "(" + UiText(7) + ")");
  }

  // OK writes the shown button's file with the edit in its active destination, keeps the file's
  // other five destinations, and leaves the other buttons' files alone.
  void okWritesOnlyTheShownButtonsFile() {
    Shown shown;
    shown.Press(1005);
    JobFile expected[4];
    for (int i = 0; i < 4; ++i) expected[i] = ReadJobFile(shown.fixture.JobPath(i));
    shown.ChooseTab(1);
    shown.Brightness()->setText(QStringLiteral("42"));
    shown.Press(IDOK);
    QVERIFY(!shown.window->isVisible());
    const int active = expected[1].scanTo;
    expected[1].Set(active, "nBrightness", "42");
    expected[1].Set(active, "szJobName", shown.ScanTo()->itemText(shown.ScanTo()->findData(active)));
    // Showing the scan settings replaces the stored data-size text with a fresh estimate.
    expected[1].Set(active, "nDataSize", QString::fromUtf16(shown.window->Record().nDataSize));
    ExpectDestinationPageTexts(expected[1], active, shown.window->Record());
    for (int i = 0; i < 4; ++i) {
      const JobFile actual = ReadJobFile(shown.fixture.JobPath(i));
      QVERIFY2(actual == expected[i],
               qPrintable(QString("button %1: %2").arg(i).arg(DescribeDifference(actual, expected[i]))));
    }
  }

  void defaultThenCancelOrOk_data() {
    QTest::addColumn<bool>("bOk");
    QTest::newRow("cancel keeps the file") << false;
    QTest::newRow("ok writes the defaults") << true;
  }
  void defaultThenCancelOrOk() {
    QFETCH(bool, bOk);
    Shown shown;
    const QString path = shown.fixture.JobPath(0);
    // A user file that differs from the defaults in every destination.
    shown.ChooseTab(1);
    shown.Brightness()->setText(QStringLiteral("-7"));
    shown.Press(IDOK);
    for (int d = 0; d < kDestinationCount; ++d) {
      shown.window->show();
      Choose(shown.ScanTo(), shown.ScanTo()->findData(d));
      if (shown.ScanTo()->currentIndex() < 0) continue;
      shown.ChooseTab(1);
      shown.Brightness()->setText(QStringLiteral("-7"));
      shown.Press(IDOK);
    }
    const JobFile before = ReadJobFile(path);
    shown.window->show();
    const QString shownName = Child<QLineEdit>(shown.window.get(), 1019)->text();
    shown.Press(1000);
    QVERIFY(!shown.window->ScanSettingPage()->isVisible());
    shown.Press(bOk ? IDOK : IDCANCEL);
    JobFile expected = before;
    if (bOk) {
      expected = ReadJobFile(shown.fixture.DefaultJobPath(0));
      expected.Set(expected.scanTo, "szJobName", shownName);
    }
    const JobFile actual = ReadJobFile(path);
    QVERIFY2(actual == expected, qPrintable(DescribeDifference(actual, expected)));
  }

  void ocrJobFileOpensOnTheFirstDestination() {
    Shown shown;
    ButtonCfg job{};
    CCfgObject* cfg = CCfgObject::GetInstance();
    const std::string path = shown.fixture.JobPath(0).toStdString();
    QCOMPARE(cfg->ReadJobFile(path, kDestOcr, &job), 0);
    job.szOCRLanguage[0] = u'\0';
    QCOMPARE(cfg->WriteJobFile(path, path, job), 0);
    QCOMPARE(ReadJobFile(shown.fixture.JobPath(0)).scanTo, static_cast<int>(kDestOcr));
    shown.window->hide();
    shown.window->show();
    // The OCR destination is not offered: the first item is chosen and the record follows it.
    QCOMPARE(shown.ScanTo()->currentIndex(), 0);
    QCOMPARE(shown.window->Record().m_nScanTo, static_cast<int>(kDestFolder));
    shown.Press(IDOK);
    QCOMPARE(shown.fixture.MessagesShown(229), 0);
    QVERIFY(!shown.window->isVisible());
  }

  void defaultOcrJobWithoutLanguageIsSavedAndWarned() {
    Shown shown;
    ButtonCfg job{};
    CCfgObject* cfg = CCfgObject::GetInstance();
    const std::string defaults = shown.fixture.DefaultJobPath(0).toStdString();
    QCOMPARE(cfg->ReadJobFile(defaults, kDestOcr, &job), 0);
    job.szOCRLanguage[0] = u'\0';
    QCOMPARE(cfg->WriteJobFile(defaults, defaults, job), 0);
    shown.Press(1000);
    shown.Press(IDOK);
    QCOMPARE(shown.fixture.MessagesShown(229), 1);
    QVERIFY(shown.window->isVisible());
    const JobFile saved = ReadJobFile(shown.fixture.JobPath(0));
    QCOMPARE(saved.scanTo, static_cast<int>(kDestOcr));
    QCOMPARE(saved.Value(kDestOcr, "szOCRLanguage"), QString());
  }

  void switchingButtonsSavesTheButtonLeft() {
    Shown shown;
    shown.Press(1005);
    const QString path = shown.fixture.JobPath(1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime old = QDateTime::currentDateTime().addYears(-3);
    QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    shown.Press(1009);
    QVERIFY(QFileInfo(path).lastModified() > old.addYears(1));
    QCOMPARE(shown.window->ShownButton(), 3);
  }

  void scanToBackAndForthDropsTheEdits() {
    Shown shown;
    const int stored = shown.window->Record().nBrightness;
    shown.ChooseTab(1);
    shown.Brightness()->setText(QString::number(stored == 50 ? 51 : 50));
    const int first = shown.ScanTo()->currentIndex();
    Choose(shown.ScanTo(), first == 0 ? 1 : 0);
    Choose(shown.ScanTo(), first);
    QCOMPARE(shown.window->Record().nBrightness, stored);
    QCOMPARE(shown.Brightness()->text(), QString::number(stored));
    QCOMPARE(Child<QLineEdit>(shown.window.get(), 1019)->text(), shown.ScanTo()->itemText(first));
  }

  // A job started by a scanner button while the window shows unsaved edits of another button
  // runs on its own file as last saved, and its end-of-job save touches neither the window
  // nor the other button's file.
  void scannerButtonJobWhileTheWindowEdits() {
    Shown shown;
    JobFile expected[4];
    for (int i = 0; i < 4; ++i) expected[i] = ReadJobFile(shown.fixture.JobPath(i));
    const int active = expected[0].scanTo;
    // The scanner's button 3 starts its job, which loads its own file.
    const std::optional<JobSettings> third = ReadJobSettings(3);
    QVERIFY(third.has_value());
    QCOMPARE(third->record.nBrightness, expected[2].Value(expected[2].scanTo, "nBrightness").toInt());
    // The window switches destination and back: what it shows comes from button 1's file.
    const int first = shown.ScanTo()->currentIndex();
    Choose(shown.ScanTo(), first == 0 ? 1 : 0);
    Choose(shown.ScanTo(), first);
    QCOMPARE(QString::number(shown.window->Record().nBrightness), expected[0].Value(active, "nBrightness"));
    shown.ChooseTab(1);
    shown.Brightness()->setText(QStringLiteral("33"));
    // The job ends and saves its serial number.
    CHLDObject* hld = CHLDObject::GetInstance();
    CScanJob job(hld->m_HardwareLayerPort, hld->m_Shell, JobOptions{}, third->record, 3);
    job.UpdateRecord([](ButtonCfg& record) { record.nFileNameSN = 777; });
    QCOMPARE(SaveJobButtonCfg(3, job), 0);
    QCOMPARE(shown.Brightness()->text(), QStringLiteral("33"));
    QCOMPARE(shown.window->ShownButton(), 1);
    shown.Press(IDOK);
    expected[0].Set(active, "nBrightness", "33");
    expected[0].Set(active, "szJobName", shown.ScanTo()->itemText(first));
    expected[0].Set(active, "nDataSize", QString::fromUtf16(shown.window->Record().nDataSize));
    ExpectDestinationPageTexts(expected[0], active, shown.window->Record());
    expected[2].Set(expected[2].scanTo, "nFileNameSN", "777");
    for (int i = 0; i < 4; ++i) {
      const JobFile actual = ReadJobFile(shown.fixture.JobPath(i));
      QVERIFY2(actual == expected[i],
               qPrintable(QString("button %1: %2").arg(i).arg(DescribeDifference(actual, expected[i]))));
    }
  }

  // The window open on the button that scans: its saved edits survive the job's end, and the
  // serial number the job advanced survives the window's save, in either order.
  void jobAndWindowOnTheSameButtonKeepEachOthersChanges() {
    for (const bool windowFirst : {true, false}) {
      Shown shown;
      const QString path = shown.fixture.JobPath(0);
      const int active = ReadJobFile(path).scanTo;
      const std::optional<JobSettings> first = ReadJobSettings(1);
      QVERIFY(first.has_value());
      CHLDObject* hld = CHLDObject::GetInstance();
      CScanJob job(hld->m_HardwareLayerPort, hld->m_Shell, JobOptions{}, first->record, 1);
      job.UpdateRecord([](ButtonCfg& record) { record.nFileNameSN = 777; });
      shown.ChooseTab(1);
      shown.Brightness()->setText(QStringLiteral("33"));
      if (windowFirst) shown.Press(IDOK);
      QCOMPARE(SaveJobButtonCfg(1, job), 0);
      if (!windowFirst) shown.Press(IDOK);
      const JobFile saved = ReadJobFile(path);
      QCOMPARE(saved.Value(active, "nBrightness"), QStringLiteral("33"));
      QCOMPARE(saved.Value(active, "nFileNameSN"), QStringLiteral("777"));
    }
  }

  void scrollArithmetic_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("top");
    // The last position shows the page's bottom at the view's bottom (392 high).
    QTest::newRow("650 high, first") << 650 << 1 << 27 << 0;
    QTest::newRow("650 high, last") << 650 << 27 << 27 << -258;
    QTest::newRow("650 high, one before the last") << 650 << 26 << 27 << -250;
    QTest::newRow("650 high, past the end") << 650 << 40 << 27 << -258;
    QTest::newRow("650 high, before the top") << 650 << -3 << 27 << 0;
    QTest::newRow("401 high, last shows the 9 px below the view") << 401 << 2 << 2 << -9;
    QTest::newRow("393 high, last") << 393 << 2 << 2 << -1;
    QTest::newRow("392 high") << 392 << 2 << 0 << 0;
    QTest::newRow("642 high, 3") << 642 << 3 << 26 << -20;
    QTest::newRow("642 high, last") << 642 << 26 << 26 << -250;
  }
  void scrollArithmetic() {
    QFETCH(int, h);
    QFETCH(int, pos);
    QFETCH(int, last);
    QFETCH(int, top);
    QCOMPARE(ScrollRangeMax(h), last);
    QCOMPARE(ScrollTop(pos, h), top);
  }

  void wheelScrollsTheTallPageOnly() {
    Shown shown;
    QScrollBar* bar = shown.window->ScrollBar();
    shown.ChooseTab(1);
    CScanSettingDlg* page = shown.window->ScanSettingPage();
    QVERIFY(bar->isEnabled());
    // The page is 642 high: the last position shows its bottom at the view's bottom.
    QCOMPARE(bar->maximum(), 26);
    // Over a list of the page the wheel scrolls the window and leaves the list alone.
    QComboBox* mode = Child<QComboBox>(page, 1037);
    const int selected = mode->currentIndex();
    TurnWheel(mode, -120);
    QCOMPARE(mode->currentIndex(), selected);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(page->y(), -20);
    for (int i = 0; i < 20; ++i) TurnWheel(page, -120);
    QCOMPARE(bar->value(), 26);
    QCOMPARE(page->y(), -250);
    TurnWheel(page, 240);
    QCOMPARE(page->y(), -210);
    shown.ChooseTab(2);
    QVERIFY(!bar->isEnabled());
    QComboBox* rotation = Child<QComboBox>(shown.window->PageSettingPage(), 1006);
    const int rotated = rotation->currentIndex();
    TurnWheel(rotation, -120);
    QCOMPARE(rotation->currentIndex(), rotated);
    QCOMPARE(shown.window->PageSettingPage()->y(), 0);
    shown.ChooseTab(1);
    QVERIFY(bar->isEnabled());
    QCOMPARE(page->y(), 0);
  }

  void wheelOverScanToKeepsTheDestination() {
    Shown shown;
    const int selected = shown.ScanTo()->currentIndex();
    TurnWheel(shown.ScanTo(), -120);
    TurnWheel(shown.ScanTo(), 120);
    QCOMPARE(shown.ScanTo()->currentIndex(), selected);
  }

  void tooltipsFollowThePreference_data() {
    QTest::addColumn<bool>("bShowTip");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("slot");
    QTest::newRow("on, OK") << true << IDOK << 40;
    QTest::newRow("on, Cancel") << true << IDCANCEL << 39;
    QTest::newRow("on, Default") << true << 1000 << 37;
    QTest::newRow("on, Apply") << true << 1003 << 38;
    QTest::newRow("on, Scan-to") << true << 1006 << -1;
    QTest::newRow("off, OK") << false << IDOK << -1;
    QTest::newRow("off, Cancel") << false << IDCANCEL << -1;
  }
  void tooltipsFollowThePreference() {
    QFETCH(bool, bShowTip);
    QFETCH(int, id);
    QFETCH(int, slot);
    Shown shown;
    shown.fixture.SetShowTip(bShowTip);
    QCOMPARE(shown.window->OnToolTipNotify(id), slot < 0 ? QString() : UiText(slot).left(79));
  }

  void jobButtonColours() {
    Shown shown;
    CSettingDlg& window = *shown.window;
    const QColor current = ToQColor(CSettingDlg::kCurrentColour);
    const QColor normal = ToQColor(CSettingDlg::kButtonColour);
    const QColor hover = ToQColor(CSettingDlg::kHoverColour);
    const QPoint corner(2, 2);
    QCOMPARE(PixelOf(window.JobButton(1), corner), current);
    window.OnPngButtonNotify(1, PNGBTN_HOVER);
    QCOMPARE(PixelOf(window.JobButton(1), corner), current);
    window.OnPngButtonNotify(2, PNGBTN_HOVER);
    window.OnPngButtonNotify(4, PNGBTN_DOWN);
    QCOMPARE(PixelOf(window.JobButton(2), corner), hover);
    QCOMPARE(PixelOf(window.JobButton(4), corner), hover);
    window.OnPngButtonNotify(2, PNGBTN_LEAVE);
    QCOMPARE(PixelOf(window.JobButton(4), corner), normal);
    QCOMPARE(PixelOf(window.JobButton(2), corner), normal);
    QCOMPARE(PixelOf(window.JobButton(1), corner), current);
    QCOMPARE(PixelOf(&window, QPoint(10, 590)), normal);
  }

  // The scan settings page stays in view while Scan-to goes to a PDF job with OCR and back: the
  // folder job's resolution, which OCR would limit to 600 dpi, is saved as it was stored.
  void scanToAwayFromOcrKeepsTheResolution_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("1200 dpi") << 1200;
    QTest::newRow("2400 dpi") << 2400;
  }
  void scanToAwayFromOcrKeepsTheResolution() {
    QFETCH(int, dpi);
    Shown shown(QStringLiteral("FB-1200"));
    CCfgObject* cfg = CCfgObject::GetInstance();
    const std::string path = shown.fixture.JobPath(0).toStdString();
    ButtonCfg job{};
    QCOMPARE(cfg->ReadJobFile(path, kDestPdf, &job), 0);
    job.bOCRText = 1;
    QCOMPARE(cfg->WriteJobFile(path, path, job), 0);
    QCOMPARE(cfg->ReadJobFile(path, kDestFolder, &job), 0);
    job.nScanResolution = dpi;
    QCOMPARE(cfg->WriteJobFile(path, path, job), 0);
    shown.window->hide();
    shown.window->show();
    shown.ChooseTab(1);
    QComboBox* resolution = Child<QComboBox>(shown.window->ScanSettingPage(), 1039);
    if (resolution->findData(dpi) < 0) QSKIP("the UI item list does not offer this resolution");
    QCOMPARE(resolution->currentData().toInt(), dpi);
    Choose(shown.ScanTo(), shown.ScanTo()->findData(kDestPdf));
    QCOMPARE(resolution->findData(1200), -1);
    Choose(shown.ScanTo(), shown.ScanTo()->findData(kDestFolder));
    QCOMPARE(resolution->currentData().toInt(), dpi);
    shown.Press(IDOK);
    QCOMPARE(ReadJobFile(shown.fixture.JobPath(0)).Value(kDestFolder, "nScanResolution"), QString::number(dpi));
  }

  // The shipped jobs name their formats and compressions in English. OK in another language
  // without a change keeps each destination's captions; a format the user picks is stored as
  // the page shows it.
  void okInAnotherLanguageKeepsTheStoredCaptions_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("German") << 1031;
    QTest::newRow("Chinese") << 2052;
  }
  void okInAnotherLanguageKeepsTheStoredCaptions() {
    QFETCH(int, language);
    Shown shown(QStringLiteral("DS-360"), language);
    const JobFile before = ReadJobFile(shown.fixture.JobPath(0));
    QVERIFY(UiText(kSlotFormatMultiPdf) != before.Value(kDestPdf, "szFileFormat"));
    for (int item = 0; item < shown.ScanTo()->count(); ++item) {
      Choose(shown.ScanTo(), item);
      shown.Press(IDOK);
      shown.window->show();
    }
    const JobFile after = ReadJobFile(shown.fixture.JobPath(0));
    for (int item = 0; item < shown.ScanTo()->count(); ++item) {
      const int destination = shown.ScanTo()->itemData(item).toInt();
      for (const char* name : {"szFileFormat", "szCompressionOption"})
        QCOMPARE(after.Value(destination, name), before.Value(destination, name));
    }
    Choose(shown.ScanTo(), shown.ScanTo()->findData(kDestFolder));
    QComboBox* format = static_cast<CDestinationDlg*>(shown.window->DestinationPage())->m_cmbFormat;
    Choose(format, format->findData(kSlotFormatTiff));
    shown.Press(IDOK);
    QCOMPARE(ReadJobFile(shown.fixture.JobPath(0)).Value(kDestFolder, "szFileFormat"), UiText(kSlotFormatTiff));
  }

  void enterInAPageDoesNotCloseTheWindow() {
    Shown shown;
    shown.ChooseTab(2);
    QComboBox* rotation = Child<QComboBox>(shown.window->PageSettingPage(), 1006);
    rotation->setFocus();
    QTest::keyClick(rotation, Qt::Key_Return);
    QTest::keyClick(rotation, Qt::Key_Escape);
    shown.ChooseTab(1);
    QTest::keyClick(shown.Brightness(), Qt::Key_Return);
    QVERIFY(shown.window->isVisible());
  }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_settings_window.moc"
