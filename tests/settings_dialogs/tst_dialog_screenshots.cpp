// The destination page for each destination, the picker in both modes, the file-name template
// dialog and the preferences dialog, in every language, looked at as a person looks: no text cut
// without a tooltip, no control over another or out of view, no text left in English where the
// language has one. The pictures are written into the build tree too.
#include <QDir>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CDestinationDlg.h"
#include "CFileNameSetDlg.h"
#include "CFormatCaptions.h"
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "CPreferencesDlg.h"
#include "CSelectXDlg.h"
#include "FakePorts.h"
#include "LayoutAudit.h"
#include "ProcessCups.h"
#include "QuillonFixture.h"
#include "SettingsTestKit.h"
#include "SettingsText.h"
#include "widgets/UiEnv.h"
#include "UserCfgFiles.h"

class SettingsScreenshots : public QObject {
  Q_OBJECT

 private slots:
  // The print destination's page lists the printers of a scheduler of the test's own.
  void initTestCase() { QVERIFY2(ProcessCups().Started() && ProcessCups().AddFileQueue("Office"), ProcessCups().Why().c_str()); }
  void shoot_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("file");
    for (const LanguageFile& language : kLanguageFiles)
      QTest::newRow(language.tag) << language.id << QString(language.tag) << QString(language.file);
  }
  void shoot() {
    QFETCH(int, language);
    QFETCH(QString, tag);
    QFETCH(QString, file);
    QStringList faults;
    Shoot(language, tag, file, faults);
    faults.replaceInStrings(QString::fromLocal8Bit(qgetenv("HOME")), QStringLiteral("~"));
    const QString news = CompareWithKnownFaults(QUILLON_KNOWN_LAYOUT_FAULTS, QTest::currentDataTag(), faults);
    QVERIFY2(news.isEmpty(), qPrintable("\n" + news));
  }

 private:
  static QString OutputFolder() {
    const QString folder = QDir::currentPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder;
  }

  // Saves the picture and adds what the audit finds in it.
  static void Save(QWidget& window, const QString& name, const LanguageTexts& texts, QStringList& faults) {
    QTest::qWait(20);
    QVERIFY(window.grab().save(OutputFolder() + "/" + name + ".png"));
    for (const QString& fault : AuditLayout(&window, texts)) faults << name + ": " + fault;
    for (QWidget* control : ClippedControls(&window)) faults << name + ": " + Describe(control) + ": not fully in view";
  }

  static void Shoot(int nLanguage, const QString& tag, const QString& file, QStringList& faults) {
    QuillonFixture fixture(nLanguage);
    const LanguageTexts texts(fixture.Dist() + "/Brastel", file);
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    setenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8().constData(), 1);
    WriteAll(QString::fromStdString(GetMyCfgFilePathByType(CFG_FILE_PATH_LIST)), ListFileText({home + "/Scans/"}));
    WriteAll(QString::fromStdString(GetMyCfgFilePathByType(CFG_FILE_APP_LIST)), ListFileText({"/usr/bin/env"}));
    FakeOcr ocr(true, {QStringLiteral("English"), QStringLiteral("Deutsch")});
    ButtonCfg record;
    std::memset(&record, 0, sizeof record);
    SetFieldText(record.szFileNameTemplate, QStringLiteral("Scan_<yyyy><mm><dd>_<###>"));
    record.nFileNameSN = 12;
    record.nCompressionOption = 75;
    const int formats[kDestinationCount] = {kSlotFormatTiff, kSlotFormatPdf, kSlotFormatJpg,
                                            kSlotFormatPdf,  kSlotFormatTxt, kSlotFormatJpg};
    for (int destination = 0; destination < kDestinationCount; ++destination) {
      record.m_nScanTo = destination;
      SetFieldText(record.szFileFormat, UiText(formats[destination]));
      CDestinationDlg page(record, *g_pHLDObject, ocr);
      page.resize(612, 430);
      page.show();
      Save(page, QStringLiteral("destination_%1_%2").arg(destination).arg(tag), texts, faults);
    }
    for (bool bFolderMode : {true, false}) {
      CSelectXDlg picker;
      picker.SetMode(bFolderMode);
      picker.SetFolderPaths(home + "/Documents/", home + "/Pictures/");
      picker.show();
      Save(picker, QStringLiteral("picker_%1_%2").arg(bFolderMode ? "folders" : "applications", tag), texts, faults);
    }
    CFileNameSetDlg names(record, *g_pHLDObject);
    names.show();
    QTRY_VERIFY_WITH_TIMEOUT(!names.m_lblExample->text().isEmpty(), kWaitMs);
    Save(names, "file_name_" + tag, texts, faults);
    CCfgObject::GetInstance()->SetSelectedScannerName(u"DS-360");
    CPreferencesDlg preferences(nullptr);
    preferences.show();
    Save(preferences, "preferences_" + tag, texts, faults);
  }
};

QTEST_MAIN(SettingsScreenshots)
#include "tst_dialog_screenshots.moc"
