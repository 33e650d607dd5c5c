// The destination page on the offscreen platform, with the installed configuration library,
// the virtual scanner's template functions, a fake OCR engine and the printers of a private CUPS
// scheduler: the rows and formats by destination, the job record after the page was shown and
// hidden, and the printer's options that become the user's defaults.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "CDestinationDlg.h"
#include "CFileNameSetDlg.h"
#include "CFormatCaptions.h"
#include "CHLDObject.h"
#include "CSelectXDlg.h"
#include "FakePorts.h"
#include "MissingTool.h"
#include "PrinterOptionsDialog.h"
#include "ProcessCups.h"
#include "QuillonFixture.h"
#include "SettingsTestKit.h"
#include "SettingsText.h"
#include "widgets/UiEnv.h"
#include "UserCfgFiles.h"

namespace {

// The names the fake engine offers when ready, in the order the language combo is expected to show
// them.
const QStringList kLanguages = {QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Chinese")};
// In the order CUPS gives them (by name); the page lists them the other way round.
const std::vector<std::string> kPrinters = {"Annex", "Lab", "Office"};

// Path of the user's list file of that type, such as the folder list or the application list.
QString ListPath(int nType) { return QString::fromStdString(GetMyCfgFilePathByType(nType)); }

QStringList Rows(const QComboBox& combo) {
  QStringList rows;
  for (int i = 0; i < combo.count(); ++i) rows << combo.itemText(i);
  return rows;
}

// Runs `answer` on the next modal dialog of type T once it is open.
template <class T>
void AnswerNextModal(std::function<void(T&)> answer) {
  // Works like AnswerNextFileDialog, but for any modal dialog of type T. It must be armed before
  // the call that opens the dialog, because that call returns only once the dialog has closed.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(*dialog);
  });
  poll->start(10);
}

// Chooses `row` of the combo as a user does.
void Choose(QComboBox& combo, int row) {
  combo.setCurrentIndex(row);
  // setCurrentIndex emits only currentIndexChanged, so activated is emitted by hand so that
  // handlers waiting for a user's pick run.
  emit combo.activated(row);
}

// Text that is not found gives -1, which clears the selection.
void Choose(QComboBox& combo, const QString& text) { Choose(combo, combo.findText(text, Qt::MatchExactly)); }

}  // namespace

class DestinationDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Before any test's own home: libcups keeps the scheduler's.
    m_bPrinters = ProcessCups().Started();
    if (!m_bPrinters) qWarning("no private CUPS scheduler: %s", ProcessCups().Why().c_str());
    // Short-circuits, so after the first failure no more queues are added, and m_bPrinters stays
    // true only when the scheduler and all three queues are up.
    for (const std::string& name : kPrinters) m_bPrinters = m_bPrinters && ProcessCups().AddFileQueue(name);
  }

  // Each test starts with no user printer options, a new fixture and a fresh job record, with
  // Pictures and Documents created under HOME.
  void init() {
    std::filesystem::remove(UserOptionsFile());
    m_printerErrors.clear();
    m_fixture = std::make_unique<QuillonFixture>();
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    setenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8().constData(), 1);
    m_pictures = home + "/Pictures/";
    m_documents = home + "/Documents/";
    QDir().mkpath(m_pictures);
    QDir().mkpath(m_documents);
    // Zeroed first, so byReserved and every field not set below are 0; recordAfterShowAndHide
    // compares the reserved bytes.
    std::memset(&m_record, 0, sizeof m_record);
    m_record.m_nScanTo = kDestFolder;
    SetFieldText(m_record.szSaveFolder, m_documents);
    SetFieldText(m_record.szFileNameTemplate, QStringLiteral("Scan_<###>"));
    // With the template Scan_<###>, this serial number is shown as Scan_007.
    m_record.nFileNameSN = 7;
    SetFieldText(m_record.szFileFormat, UiText(kSlotFormatJpg));
    SetFieldText(m_record.szCompressionOption, UiText(kSlotCompressionLzw));
    m_record.nCompressionOption = 60;
    SetFieldText(m_record.szOCRLanguage, QStringLiteral("Deutsch"));
    m_record.bOpenfile = 1;
    m_record.bDeleteBackupImage = 1;
    SetFieldText(m_record.szPrinterName, QStringLiteral("Lab"));
    m_record.nScanResolution = 300;
    m_ocrMode = false;
    m_ocrModeChanges = 0;
  }
  void cleanup() {
    // The page is destroyed before the OCR fake and the fixture it was built with.
    m_page.reset();
    m_ocr.reset();
    m_notices.clear();
    m_fixture.reset();
  }

  // For every destination and each of its formats: what hiding the page stores.
  void recordAfterShowAndHide_data() {
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("continuous");
    // The format ids each destination offers, in the order of that destination's combo. Only
    // kSlotFormatMultiTiff and kSlotFormatMultiPdf expect bContinuousScan set to 1.
    const std::pair<int, std::vector<int>> offered[] = {{kDestFolder, {47, 48, 49, 50, 51, 52, 53}},
                                                        {kDestEmail, {47, 52, 53}},
                                                        {kDestPrint, {47, 48, 49, 50, 51, 52, 53}},
                                                        {kDestPdf, {52, 53}},
                                                        {kDestOcr, {54, 55, 56, 52, 53}},
                                                        {kDestApplication, {47, 48, 49, 50, 51, 52, 53}}};
    for (const auto& [destination, formats] : offered) {
      for (int format : formats) {
        const bool bMultiPage = format == kSlotFormatMultiTiff || format == kSlotFormatMultiPdf;
        QTest::addRow("destination %d format %d", destination, format) << destination << format << int(bMultiPage);
      }
    }
  }
  void recordAfterShowAndHide() {
    QFETCH(int, destination);
    QFETCH(int, format);
    QFETCH(int, continuous);
    // The application list must hold /usr/bin/env so that the stored application is found.
    WriteAll(ListPath(CFG_FILE_APP_LIST), ListFileText({"/usr/bin/env"}));
    m_record.m_nScanTo = destination;
    SetFieldText(m_record.szFileFormat, UiText(format));
    SetFieldText(m_record.szApplication, QStringLiteral("/usr/bin/env"));
    // The page must store back exactly what it was given, except that continuous scanning is
    // forced on for multi-page formats.
    ButtonCfg expected = m_record;
    expected.bContinuousScan = continuous;
    ShowPage(true);
    QCOMPARE(m_page->m_cmbFormat->currentText(), UiText(format));
    // Showing the page also publishes the selected format in this global.
    QCOMPARE(QString::fromStdU16String(g_strCurFileFormat), UiText(format));
    m_page->hide();
    // The engine is ready: an OCR job, or a PDF whose stored language is offered, keeps bOCRText.
    QCOMPARE(FieldText(m_record.szFileFormat), FieldText(expected.szFileFormat));
    QCOMPARE(m_record.bContinuousScan, expected.bContinuousScan);
    QCOMPARE(FieldText(m_record.szSaveFolder), FieldText(expected.szSaveFolder));
    QCOMPARE(FieldText(m_record.szApplication), FieldText(expected.szApplication));
    QCOMPARE(FieldText(m_record.szPrinterName), FieldText(expected.szPrinterName));
    QCOMPARE(FieldText(m_record.szCompressionOption), FieldText(expected.szCompressionOption));
    QCOMPARE(FieldText(m_record.szOCRLanguage), FieldText(expected.szOCRLanguage));
    QCOMPARE(m_record.nCompressionOption, expected.nCompressionOption);
    QCOMPARE(m_record.bOpenfile, expected.bOpenfile);
    QCOMPARE(m_record.bOpenImage, expected.bOpenImage);
    QCOMPARE(m_record.bDeleteBackupImage, expected.bDeleteBackupImage);
    QCOMPARE(m_record.nFileNameSN, expected.nFileNameSN);
    QCOMPARE(m_record.nScanResolution, expected.nScanResolution);
    // The reserved bytes must come back untouched.
    QVERIFY(std::memcmp(m_record.byReserved, expected.byReserved, sizeof m_record.byReserved) == 0);
  }

  void rowsByDestination_data() {
    QTest::addColumn<int>("destination");
    QTest::addColumn<bool>("printerRow");
    QTest::addColumn<bool>("applicationRow");
    QTest::addColumn<QString>("options");
    // options lists the visible check boxes in the order open file, open folder, delete backup.
    QTest::newRow("folder") << int(kDestFolder) << false << false << "open file, open folder";
    QTest::newRow("e-mail") << int(kDestEmail) << false << false << "delete backup";
    QTest::newRow("print") << int(kDestPrint) << true << false << "delete backup";
    QTest::newRow("pdf") << int(kDestPdf) << false << false << "open file";
    QTest::newRow("ocr") << int(kDestOcr) << false << false << "open file";
    QTest::newRow("application") << int(kDestApplication) << false << true << "";
  }
  void rowsByDestination() {
    QFETCH(int, destination);
    QFETCH(bool, printerRow);
    QFETCH(bool, applicationRow);
    QFETCH(QString, options);
    m_record.m_nScanTo = destination;
    ShowPage(true);
    QCOMPARE(m_page->m_cmbPrinter->isVisible(), printerRow);
    QCOMPARE(m_page->m_btnPrinterProperties->isVisible(), printerRow);
    QCOMPARE(m_page->m_cmbApplication->isVisible(), applicationRow);
    QStringList shown;
    if (m_page->m_chkOpenFile->isVisible()) shown << "open file";
    if (m_page->m_chkOpenFolder->isVisible()) shown << "open folder";
    if (m_page->m_chkDeleteBackup->isVisible()) shown << "delete backup";
    QCOMPARE(shown.join(", "), options);
    // The rows start lower when a printer or application row is shown. The separator then lies
    // four 33-pixel rows, 25 and another 33 below: 42 + 132 + 25 + 33 = 232, or 265 from 75.
    const int firstRow = printerRow || applicationRow ? 75 : 42;
    QCOMPARE(m_page->m_cmbSaveIn->geometry(), QRect(228, firstRow, 340, 24));
    QCOMPARE(m_page->m_nSeparatorY, firstRow + 33 * 4 + 25 + 33);
    // The printer list is checked only when the private scheduler is running.
    if (m_bPrinters) {
      // Every printer, the last enumerated first.
      QCOMPARE(Rows(*m_page->m_cmbPrinter), (QStringList{"Office", "Lab", "Annex"}));
      QCOMPARE(m_printerErrors, QStringList());
    }
  }

  // An empty list file gives the two fixed folders and the select entry; a cancelled picker
  // leaves the first row selected.
  void saveFolderRowsAndCancelledPicker() {
    WriteAll(ListPath(CFG_FILE_PATH_LIST), ListFileText({}));
    SetFieldText(m_record.szSaveFolder, m_documents);
    ShowPage(true);
    // The select entry (UiText(43)) always comes last.
    QCOMPARE(Rows(*m_page->m_cmbSaveIn), (QStringList{m_pictures, m_documents, UiText(43)}));
    // Documents is the stored folder, so it is selected at index 1.
    QCOMPARE(m_page->m_cmbSaveIn->currentIndex(), 1);
    // Armed before Choose, because choosing the select entry opens the picker modally and Choose
    // returns only after the picker closes.
    AnswerNextModal<CSelectXDlg>([](CSelectXDlg& picker) { picker.m_btnCancel->click(); });
    Choose(*m_page->m_cmbSaveIn, 2);
    // A cancelled picker falls back to row 0, so hiding stores Pictures instead of the Documents
    // that was stored before.
    QCOMPARE(m_page->m_cmbSaveIn->currentIndex(), 0);
    QVERIFY(m_page->m_pSelectXDlg == nullptr);
    m_page->hide();
    QCOMPARE(FieldText(m_record.szSaveFolder), m_pictures);
  }

  // A folder added in the picker and selected there is the page's choice afterwards.
  void pickerAddsAndSelects() {
    const QString scans = QString::fromLocal8Bit(qgetenv("HOME")) + "/Scans";
    // The folder must exist for the file dialog to return it.
    QDir().mkpath(scans);
    WriteAll(ListPath(CFG_FILE_PATH_LIST), ListFileText({m_root + "Old/"}));
    ShowPage(true);
    // The file dialog's answer is armed inside the picker's answer, before Add opens it. The new
    // folder lands in the picker's last row, which is then selected.
    AnswerNextModal<CSelectXDlg>([scans](CSelectXDlg& picker) {
      AnswerNextFileDialog(scans);
      picker.m_btnAdd->click();
      picker.m_lstRows->setCurrentRow(picker.m_lstRows->count() - 1);
      picker.m_btnOk->click();
    });
    Choose(*m_page->m_cmbSaveIn, m_page->m_cmbSaveIn->count() - 1);
    QCOMPARE(m_page->m_cmbSaveIn->currentText(), scans + "/");
    // The list file now holds the old entry followed by the added one, with the trailing slash.
    QCOMPARE(ReadAll(ListPath(CFG_FILE_PATH_LIST)), ListFileText({m_root + "Old/", scans + "/"}));
    m_page->hide();
    QCOMPARE(FieldText(m_record.szSaveFolder), scans + "/");
  }

  // Entries whose folder is gone stay listed (with a generic icon); one that does not fit a job
  // field is not offered (it would be stored cut, naming another folder).
  void savedEntriesListed() {
    const QString gone = QStringLiteral("/nonexistent/Gone/");
    // A name of 302 characters, meant to be longer than a job field.
    const QString tooLong = "/" + QString(300, QLatin1Char('x')) + "/";
    WriteAll(ListPath(CFG_FILE_PATH_LIST), ListFileText({gone, tooLong}));
    WriteAll(ListPath(CFG_FILE_APP_LIST), ListFileText({QStringLiteral("/nonexistent/tool")}));
    SetFieldText(m_record.szSaveFolder, gone);
    m_record.m_nScanTo = kDestApplication;
    SetFieldText(m_record.szApplication, QStringLiteral("/nonexistent/tool"));
    ShowPage(true);
    QCOMPARE(Rows(*m_page->m_cmbSaveIn), (QStringList{m_pictures, m_documents, gone, UiText(43)}));
    // A missing folder still gets an icon.
    QVERIFY(!m_page->m_cmbSaveIn->itemIcon(2).isNull());
    QCOMPARE(m_page->m_cmbSaveIn->currentText(), gone);
    // A listed application that no longer exists is kept, followed by the select entry.
    QCOMPARE(Rows(*m_page->m_cmbApplication), (QStringList{"/nonexistent/tool", UiText(43)}));
    QCOMPARE(m_page->m_cmbApplication->currentIndex(), 0);
  }

  // A folder too long for the list shows elided (with its start and its last folder) and whole
  // as the tooltip; a short one shows whole with none; the job stores it whole either way.
  void longFolderShownElided_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("bElided");
    QTest::newRow("short") << QStringLiteral("/srv/Scans/") << false;
    QTest::newRow("long") << QStringLiteral("/srv/a rather long share name/of the office/with its scans/Incoming/")
                          << true;
  }
  void longFolderShownElided() {
    QFETCH(QString, folder);
    QFETCH(bool, bElided);
    WriteAll(ListPath(CFG_FILE_PATH_LIST), ListFileText({folder}));
    SetFieldText(m_record.szSaveFolder, folder);
    ShowPage(true);
    QComboBox* combo = m_page->m_cmbSaveIn;
    QCOMPARE(combo->currentText(), folder);
    // The elided text the page shows is read from the combo's "shownText" property; currentText
    // stays whole.
    const QString shown = combo->property("shownText").toString();
    QCOMPARE(shown.contains(QChar(0x2026)), bElided);
    QVERIFY(shown.endsWith(bElided ? QStringLiteral("Incoming/") : folder));
    QCOMPARE(combo->toolTip(), bElided ? folder : QString());
    // The shown text plus the icon must fit within the combo.
    QVERIFY(combo->fontMetrics().horizontalAdvance(shown) + combo->iconSize().width() < combo->width());
    m_page->hide();
    QCOMPARE(FieldText(m_record.szSaveFolder), folder);
  }

  // The select entry's caption is never stored as the application.
  void selectEntryIsNeverTheApplication_data() {
    QTest::addColumn<int>("destination");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("after");
    QTest::newRow("listed, hidden row") << int(kDestFolder) << QStringList{"/usr/bin/env"} << "/usr/bin/env"
                                        << "/usr/bin/env";
    // With the application row hidden, a stored name that is not listed gives way to the first
    // listed application.
    QTest::newRow("not listed, hidden row") << int(kDestFolder) << QStringList{"/usr/bin/env"} << "/gone"
                                            << "/usr/bin/env";
    // With nothing listed, an empty name is stored, never the caption of the select entry.
    QTest::newRow("no saved application") << int(kDestApplication) << QStringList{} << "/gone"
                                          << "";
    QTest::newRow("no saved application, hidden row") << int(kDestPdf) << QStringList{} << ""
                                                      << "";
  }
  void selectEntryIsNeverTheApplication() {
    QFETCH(int, destination);
    QFETCH(QStringList, saved);
    QFETCH(QString, stored);
    QFETCH(QString, after);
    WriteAll(ListPath(CFG_FILE_APP_LIST), ListFileText(saved));
    m_record.m_nScanTo = destination;
    SetFieldText(m_record.szApplication, stored);
    ShowPage(true);
    m_page->hide();
    QCOMPARE(FieldText(m_record.szApplication), after);
  }

  void unknownFormatOfAnOcrJob() {
    m_record.m_nScanTo = kDestOcr;
    // No format offered for OCR matches this text, so the page falls back to kSlotFormatTxt.
    SetFieldText(m_record.szFileFormat, QStringLiteral("Format of another language"));
    ShowPage(true);
    QCOMPARE(Rows(*m_page->m_cmbFormat), (QStringList{UiText(54), UiText(55), UiText(56), UiText(52), UiText(53)}));
    QCOMPARE(m_page->m_cmbFormat->currentText(), UiText(kSlotFormatTxt));
  }

  void formatPrefixIgnoresCase() {
    // A two-letter upper-case prefix of the PNG caption must still select PNG.
    SetFieldText(m_record.szFileFormat, UiText(kSlotFormatPng).toUpper().left(2));
    ShowPage(true);
    QCOMPARE(m_page->m_cmbFormat->currentText(), UiText(kSlotFormatPng));
  }

  void multiPageForcesContinuous() {
    m_record.bContinuousScan = 0;
    SetFieldText(m_record.szFileFormat, UiText(kSlotFormatTiff));
    ShowPage(true);
    QVERIFY(m_page->m_chkContinuous->isEnabled());
    QVERIFY(!m_page->m_chkContinuous->isChecked());
    for (int format : {kSlotFormatMultiTiff, kSlotFormatMultiPdf}) {
      // Each multi-page format checks and locks the box.
      Choose(*m_page->m_cmbFormat, UiText(format));
      QVERIFY(!m_page->m_chkContinuous->isEnabled());
      QVERIFY(m_page->m_chkContinuous->isChecked());
    }
    // Going back to a single-page format restores the unchecked state the user had.
    Choose(*m_page->m_cmbFormat, UiText(kSlotFormatTiff));
    QVERIFY(m_page->m_chkContinuous->isEnabled());
    QVERIFY(!m_page->m_chkContinuous->isChecked());
    Choose(*m_page->m_cmbFormat, UiText(kSlotFormatMultiPdf));
    m_page->hide();
    QCOMPARE(m_record.bContinuousScan, 1);
  }

  void bmpCapsTheResolution_data() {
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("notices");
    QTest::newRow("2400 dpi") << 2400 << 1200 << 1;
    QTest::newRow("1200 dpi") << 1200 << 1200 << 0;
    QTest::newRow("600 dpi") << 600 << 600 << 0;
  }
  void bmpCapsTheResolution() {
    QFETCH(int, resolution);
    QFETCH(int, after);
    QFETCH(int, notices);
    m_record.nScanResolution = resolution;
    ShowPage(true);
    Choose(*m_page->m_cmbFormat, UiText(kSlotFormatBmp));
    // Chosen twice: at 2400 dpi the first choice caps the resolution to 1200 and gives the notice,
    // and the second choice finds 1200 already and stays silent.
    Choose(*m_page->m_cmbFormat, UiText(kSlotFormatBmp));
    QCOMPARE(m_record.nScanResolution, after);
    // Builds a list of `notices` copies of UiText(222), that is, zero or one.
    QCOMPARE(m_notices, QStringList(notices, UiText(222)));
  }

  void levelRow_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("jpg") << int(kSlotFormatJpg) << int(kSlotCompressionNone) << true;
    QTest::newRow("pdf") << int(kSlotFormatPdf) << int(kSlotCompressionNone) << true;
    QTest::newRow("png") << int(kSlotFormatPng) << int(kSlotCompressionNone) << false;
    QTest::newRow("tiff, lzw") << int(kSlotFormatTiff) << int(kSlotCompressionLzw) << false;
    QTest::newRow("tiff, jpeg") << int(kSlotFormatTiff) << int(kSlotCompressionJpeg) << true;
    QTest::newRow("multi-page tiff, jpeg") << int(kSlotFormatMultiTiff) << int(kSlotCompressionJpeg) << true;
  }
  void levelRow() {
    QFETCH(int, format);
    QFETCH(int, compression);
    QFETCH(bool, enabled);
    ShowPage(true);
    // The compression is chosen before the format, so the format change sees it.
    Choose(*m_page->m_cmbCompression, UiText(compression));
    Choose(*m_page->m_cmbFormat, UiText(format));
    QCOMPARE(m_page->m_sldLevel->isEnabled(), enabled);
    // The compression combo is enabled only for the two TIFF formats.
    QCOMPARE(m_page->m_cmbCompression->isEnabled(), format == kSlotFormatTiff || format == kSlotFormatMultiTiff);
  }

  // Each hidden option keeps its stored value through a show and hide of the page.
  void hiddenOptionsKeepTheirValues_data() {
    QTest::addColumn<int>("destination");
    for (int destination : {kDestEmail, kDestPrint, kDestApplication})
      QTest::addRow("destination %d", destination) << destination;
  }
  void hiddenOptionsKeepTheirValues() {
    QFETCH(int, destination);
    m_record.m_nScanTo = destination;
    // These flags are set to 1 whatever rows the destination hides, and must come back unchanged.
    m_record.bOpenImage = 1;
    m_record.bOpenfile = 1;
    m_record.bDeleteBackupImage = 1;
    ShowPage(true);
    m_page->hide();
    QCOMPARE(m_record.bOpenImage, 1);
    QCOMPARE(m_record.bOpenfile, 1);
    QCOMPARE(m_record.bDeleteBackupImage, 1);
  }

  void ocrLanguagesFromTheEngine_data() {
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("ocrText");
    QTest::addColumn<QString>("after");
    // When ready, an offered stored language keeps bOCRText at 1. A missing one turns it off and
    // stores the first language on hide. No languages, or an engine that is not ready, stores an
    // empty language.
    QTest::newRow("ready, stored language offered") << true << kLanguages << "Deutsch" << true << 1 << "Deutsch";
    QTest::newRow("ready, stored language missing") << true << kLanguages << "Klingon" << true << 0 << "English";
    QTest::newRow("ready, no languages") << true << QStringList{} << "Deutsch" << true << 0 << "";
    QTest::newRow("not ready") << false << kLanguages << "Deutsch" << false << 0 << "";
  }
  void ocrLanguagesFromTheEngine() {
    QFETCH(bool, ready);
    QFETCH(QStringList, languages);
    QFETCH(QString, stored);
    QFETCH(bool, checkable);
    QFETCH(int, ocrText);
    QFETCH(QString, after);
    m_ocr = std::make_unique<FakeOcr>(ready, languages);
    m_record.m_nScanTo = kDestPdf;
    m_record.bOCRText = 1;
    SetFieldText(m_record.szFileFormat, UiText(kSlotFormatPdf));
    SetFieldText(m_record.szOCRLanguage, stored);
    // The argument has no effect here, because m_ocr is already set and ShowPage builds a fake
    // only when there is none.
    ShowPage(false);
    QCOMPARE(Rows(*m_page->m_cmbLanguage), ready ? languages : QStringList{});
    QCOMPARE(m_page->m_chkOCR->isEnabled(), checkable);
    QCOMPARE(m_record.bOCRText, ocrText);
    QCOMPARE(m_page->m_cmbLanguage->isEnabled(), ocrText != 0);
    m_page->hide();
    QCOMPARE(FieldText(m_record.szOCRLanguage), after);
  }

  // The OCR check box writes bOCRText at once and sets the window's OCR mode, also when the
  // engine is not ready (bOCRText then stays 0).
  void ocrCheckBox_data() {
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("ocrText");
    QTest::newRow("ready") << true << 1;
    QTest::newRow("not ready") << false << 0;
  }
  void ocrCheckBox() {
    QFETCH(bool, ready);
    QFETCH(int, ocrText);
    m_ocr = std::make_unique<FakeOcr>(ready, kLanguages);
    m_record.m_nScanTo = kDestPdf;
    SetFieldText(m_record.szFileFormat, UiText(kSlotFormatPdf));
    ShowPage(false);
    QVERIFY(!m_ocrMode);
    m_page->m_chkOCR->setChecked(true);
    // The handler is called directly, because setChecked emits toggled but not clicked.
    m_page->OnBnClickedOCR();
    QCOMPARE(m_record.bOCRText, ocrText);
    QVERIFY(m_ocrMode);
    QVERIFY(m_page->m_cmbLanguage->isEnabled());
    QVERIFY(!m_page->m_sldLevel->isEnabled());
    m_page->m_chkOCR->setChecked(false);
    m_page->OnBnClickedOCR();
    QCOMPARE(m_record.bOCRText, 0);
    QVERIFY(!m_ocrMode);
    // Each click sets the window's OCR mode once, whether or not the engine is ready.
    QCOMPARE(m_ocrModeChanges, 2);
  }

  void fileNameExampleAndDialog() {
    ShowPage(true);
    QCOMPARE(m_page->m_edtFileName->text(), QStringLiteral("Scan_007"));
    AnswerNextModal<CFileNameSetDlg>([](CFileNameSetDlg& dialog) {
      dialog.m_cmbTemplate->setEditText(QStringLiteral("Page_<##>"));
      dialog.m_edtSequence->setText(QStringLiteral("3"));
      dialog.m_btnOk->click();
    });
    m_page->m_btnFileName->click();
    QVERIFY(m_page->m_pFileNameSetDlg == nullptr);
    // The number of # signs is the number of digits: Page_<##> with 3 gives Page_03.
    QCOMPARE(m_page->m_edtFileName->text(), QStringLiteral("Page_03"));
    QCOMPARE(m_record.nFileNameSN, 3);
  }

  // The device-removal step closes an open template dialog or picker as Cancel.
  void deviceRemovalClosesSubDialogs_data() {
    QTest::addColumn<bool>("picker");
    QTest::newRow("template dialog") << false;
    QTest::newRow("picker") << true;
  }
  void deviceRemovalClosesSubDialogs() {
    QFETCH(bool, picker);
    const QByteArray list = ListFileText({"/a/"});
    WriteAll(ListPath(CFG_FILE_PATH_LIST), list);
    ShowPage(true);
    const ButtonCfg before = m_record;
    if (picker) {
      AnswerNextModal<CSelectXDlg>([](CSelectXDlg& dialog) {
        // An edit inside the picker before it is closed; the unchanged list file below shows that
        // it was not saved.
        delete dialog.m_lstRows->takeItem(2);
        CDestinationDlg::CloseAllSubDialogs();
      });
      Choose(*m_page->m_cmbSaveIn, m_page->m_cmbSaveIn->count() - 1);
    } else {
      AnswerNextModal<CFileNameSetDlg>([](CFileNameSetDlg& dialog) {
        // A serial number that the Cancel close must discard.
        dialog.m_edtSequence->setText(QStringLiteral("99"));
        CDestinationDlg::CloseAllSubDialogs();
      });
      m_page->m_btnFileName->click();
    }
    QVERIFY(m_page->m_pFileNameSetDlg == nullptr && m_page->m_pSelectXDlg == nullptr);
    QCOMPARE(ReadAll(ListPath(CFG_FILE_PATH_LIST)), list);
    QCOMPARE(m_record.nFileNameSN, before.nFileNameSN);
    QCOMPARE(FieldText(m_record.szFileNameTemplate), FieldText(before.szFileNameTemplate));
  }

  // The stored printer selects the first listed one it begins, ignoring case, else the first
  // listed; hiding stores the listed name.
  void storedPrinter_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    QTest::newRow("exact") << "Lab" << "Lab";
    QTest::newRow("other case") << "annex" << "Annex";
    // A stored beginning selects the first listed printer that starts with it.
    QTest::newRow("beginning") << "Off" << "Office";
    // Printers are listed as Office, Lab, Annex, so without a match the first row, Office, is
    // selected.
    QTest::newRow("removed printer") << "Basement" << "Office";
    QTest::newRow("none stored") << "" << "Office";
  }
  void storedPrinter() {
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    RequirePrinters();
    m_record.m_nScanTo = kDestPrint;
    SetFieldText(m_record.szPrinterName, stored);
    ShowPage(true);
    QCOMPARE(m_page->m_cmbPrinter->currentText(), selected);
    m_page->hide();
    QCOMPARE(FieldText(m_record.szPrinterName), selected);
    QCOMPARE(m_printerErrors, QStringList());
  }

  // Only options the user accepted in the printer's dialog become the user's defaults of that
  // printer; a cancelled dialog, or a printer gone in the meantime, writes nothing.
  void printerProperties_data() {
    QTest::addColumn<QString>("printer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("written");
    QTest::newRow("accepted") << "Lab" << true << false << "Dest Lab sides=two-sided-long-edge";
    QTest::newRow("other printer") << "Annex" << true << false << "Dest Annex sides=two-sided-long-edge";
    QTest::newRow("cancelled") << "Lab" << false << false << "";
    QTest::newRow("printer gone") << "Gone" << true << true << "";
  }
  void printerProperties() {
    QFETCH(QString, printer);
    QFETCH(bool, accepted);
    QFETCH(bool, removed);
    QFETCH(QString, written);
    RequirePrinters();
    // The "printer gone" row adds its queue so that it is listed and selected, then removes it
    // after the page is shown.
    if (removed) QVERIFY(ProcessCups().AddFileQueue(printer.toStdString()));
    m_record.m_nScanTo = kDestPrint;
    SetFieldText(m_record.szPrinterName, printer);
    ShowPage(true);
    QCOMPARE(m_page->m_cmbPrinter->currentText(), printer);
    if (removed) QVERIFY(ProcessCups().Remove(printer.toStdString()));
    int shown = 0;
    // Stands in for the printer's dialog: it counts calls and accepts only for this page, this
    // printer and an accepting row.
    m_page->m_runPrinterOptions = [&](QWidget* owner, const QString& name, PrinterOptions& options) {
      ++shown;
      if (owner != m_page.get() || name != printer || !accepted) return false;
      options["sides"] = "two-sided-long-edge";
      return true;
    };
    m_page->m_btnPrinterProperties->click();
    // The dialog still runs for a printer that is gone, and the write is what gets skipped.
    QCOMPARE(shown, 1);
    // A missing file reads as empty, which matches the "" of rows that write nothing.
    QCOMPARE(QString::fromUtf8(ReadAll(QString::fromStdString(UserOptionsFile().string()))).trimmed(), written);
  }

  // A scheduler that does not answer: the page shows CUPS's error over itself and lists nothing.
  void failedEnumeration() {
    RequirePrinters();
    const std::string socket = ProcessCups().Socket().string();
    // Points at a socket that does not exist; cupsSetServer(nullptr) makes libcups read
    // CUPS_SERVER again.
    setenv("CUPS_SERVER", (socket + ".gone").c_str(), 1);
    cupsSetServer(nullptr);
    m_record.m_nScanTo = kDestPrint;
    QWidget* owner = nullptr;
    ShowPage(true);
    // Replaces ShowPage's seam after the first show, so the second enumeration also records the
    // caption and the owner.
    m_page->m_showPrinterError = [&](QWidget* parent, const QString& text, const QString& caption) {
      owner = parent;
      m_printerErrors << caption + " | " + text;
    };
    m_page->hide();
    m_page->show();
    // Restored before the checks, so a failed check still leaves the scheduler reachable for later
    // tests.
    setenv("CUPS_SERVER", socket.c_str(), 1);
    cupsSetServer(nullptr);
    QCOMPARE(m_page->m_cmbPrinter->count(), 0);
    QCOMPARE(m_printerErrors.size(), 2);  // the first show's, and the second's through the seam
    QVERIFY2(m_printerErrors.last().startsWith("EnumPrinters failed: "), qPrintable(m_printerErrors.last()));
    QCOMPARE(owner, m_page.get());
  }

  void noPrinterNoOptionsDialog() {
    RequirePrinters();
    m_record.m_nScanTo = kDestPrint;
    ShowPage(true);
    // No printer is selected, so the properties button must neither run the dialog nor write
    // options.
    m_page->m_cmbPrinter->setCurrentIndex(-1);
    int shown = 0;
    m_page->m_runPrinterOptions = [&](QWidget*, const QString&, PrinterOptions&) { return ++shown != 0; };
    m_page->m_btnPrinterProperties->click();
    QCOMPARE(shown, 0);
    QVERIFY(!std::filesystem::exists(UserOptionsFile()));
  }

  // What the print dialog's choices become as the printer's CUPS options (the PDF engine
  // behind a printer-less QPrinter keeps no duplex, so two-sided printing is not among them).
  void printerOptionsFromTheDialog_data() {
    QTest::addColumn<bool>("color");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colour, portrait")
        << true << false << "copies=2 media=A4 orientation-requested=3 print-color-mode=color sides=one-sided";
    QTest::newRow("grey, landscape")
        << false << true << "copies=2 media=A4 orientation-requested=4 print-color-mode=monochrome sides=one-sided";
  }
  void printerOptionsFromTheDialog() {
    QFETCH(bool, color);
    QFETCH(bool, landscape);
    QFETCH(QString, expected);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setCopyCount(2);
    printer.setColorMode(color ? QPrinter::Color : QPrinter::GrayScale);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QStringList options;
    // Each option is flattened to name=value and joined, so the expected string also checks their
    // order.
    for (const auto& [name, value] : PrinterOptionsFrom(printer)) options << QString::fromStdString(name + "=" + value);
    QCOMPARE(options.join(' '), expected);
  }

  void keysAndWheelDoNothing() {
    ShowPage(true);
    bool bClosed = false;
    QDialog host;
    // The page is put in a dialog, so that a Return or Escape reaching the dialog would close it
    // and set bClosed.
    m_page->setParent(&host);
    connect(&host, &QDialog::finished, [&bClosed] { bClosed = true; });
    host.show();
    const int format = m_page->m_cmbFormat->currentIndex();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(m_page->m_cmbFormat, key);
    // One notch down (a delta of -120), which would step the combo if wheel events reached it.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_page->m_cmbFormat, &wheel);
    QCOMPARE(m_page->m_cmbFormat->currentIndex(), format);
    QVERIFY(!bClosed);
    // Detached before host is destroyed, since a QDialog deletes its children and m_page still
    // owns the page.
    m_page->setParent(nullptr);
  }

 private:
  void RequirePrinters() {
    // Skips every test that needs the scheduler's printers when they could not be set up.
    if (!m_bPrinters) QSKIP_WITHOUT_TOOL("no private CUPS scheduler");
  }

  // bReadyOcr is used only when the test has not set its own fake. The seams record printer
  // errors, notices and OCR mode changes instead of showing them.
  void ShowPage(bool bReadyOcr) {
    if (!m_ocr) m_ocr = std::make_unique<FakeOcr>(bReadyOcr, kLanguages);
    m_page = std::make_unique<CDestinationDlg>(m_record, *g_pHLDObject, *m_ocr);
    m_page->m_showPrinterError = [this](QWidget*, const QString& text, const QString&) { m_printerErrors << text; };
    m_page->m_getOCRMode = [this] { return m_ocrMode; };
    m_page->m_setOCRMode = [this](bool bMode) {
      m_ocrMode = bMode;
      ++m_ocrModeChanges;
    };
    m_page->m_showNotice = [this](QWidget*, const QString& text, const QString&) { m_notices << text; };
    m_page->resize(612, 430);
    m_page->show();
  }

  std::unique_ptr<QuillonFixture> m_fixture;
  std::unique_ptr<FakeOcr> m_ocr;
  std::unique_ptr<CDestinationDlg> m_page;
  // The job record the page edits in place; the tests read it after hiding the page.
  ButtonCfg m_record;
  QString m_pictures;
  QString m_documents;
  // The prefix of folders that are listed but need not exist.
  QString m_root = QStringLiteral("/srv/");
  QStringList m_notices;
  QStringList m_printerErrors;
  bool m_bPrinters = false;
  bool m_ocrMode = false;
  int m_ocrModeChanges = 0;
};

QTEST_MAIN(DestinationDlgTest)
#include "tst_destination_dlg.moc"
