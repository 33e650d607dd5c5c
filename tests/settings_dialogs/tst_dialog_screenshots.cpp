// Pictures of the destination page for each destination, of the picker in both modes, of the
// file-name template dialog and of the preferences dialog, in English, Chinese and German,
// written into the build tree for a person to look at.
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
#include "ProcessCups.h"
#include "QuillonFixture.h"
#include "SettingsTestKit.h"
#include "SettingsText.h"
#include "app/controls/UiEnv.h"
#include "UserCfgFiles.h"

class SettingsScreenshots : public QObject {
  Q_OBJECT

 private slots:
  // The print destination's page lists the printers of a scheduler of the test's own.
  void initTestCase() { QVERIFY2(ProcessCups().Started() && ProcessCups().AddFileQueue("Office"), ProcessCups().Why().c_str()); }
  void english() { Shoot(1033, "en"); }
  void chinese() { Shoot(2052, "zh"); }
  void german() { Shoot(1031, "de"); }

 private:
  static QString OutputFolder() {
    const QString folder = QDir::currentPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder;
  }

  static void Save(QWidget& window, const QString& name) {
    QTest::qWait(20);
    QVERIFY(window.grab().save(OutputFolder() + "/" + name + ".png"));
  }

  static void Shoot(int nLanguage, const QString& tag) {
    QuillonFixture fixture(nLanguage);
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
      Save(page, QStringLiteral("destination_%1_%2").arg(destination).arg(tag));
    }
    for (bool bFolderMode : {true, false}) {
      CSelectXDlg picker;
      picker.SetMode(bFolderMode);
      picker.SetFolderPaths(home + "/Documents/", home + "/Pictures/");
      picker.show();
      Save(picker, QStringLiteral("picker_%1_%2").arg(bFolderMode ? "folders" : "applications", tag));
    }
    CFileNameSetDlg names(record, *g_pHLDObject);
    names.show();
    QTRY_VERIFY_WITH_TIMEOUT(!names.m_lblExample->text().isEmpty(), kWaitMs);
    Save(names, "file_name_" + tag);
    CCfgObject::GetInstance()->SetSelectedScannerName(u"DS-360");
    CPreferencesDlg preferences(nullptr);
    preferences.show();
    Save(preferences, "preferences_" + tag);
  }
};

QTEST_MAIN(SettingsScreenshots)
#include "tst_dialog_screenshots.moc"
