// The preferences dialog on the offscreen platform, with the installed configuration library:
// what OK stores, when the preference file is written and when the texts are reloaded.
#include <QApplication>
#include <QCheckBox>
#include <QWheelEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/core/ScanSession.h"
#include "CBgrdlg.h"
#include "CZvScanApp.h"
#include "CCfgObject.h"
#include "CPreferencesDlg.h"
#include "CScannerStatusDlg.h"
#include "TrayIcon.h"
#include "QuillonFixture.h"
#include "SettingsTestKit.h"
#include "UserCfgFiles.h"

namespace {

// A comment after the document: it stays only as long as no one writes the file.
constexpr char kMarker[] = "<!-- untouched -->\n";

QString PreferencePath() { return QString::fromStdString(GetMyCfgFilePathByType(CFG_FILE_PREFERENCE)); }

using Edit = std::function<void(CPreferencesDlg&)>;

// Runs `answer` on the preferences dialog once it runs modally.
void AnswerNextModal(std::function<void(CPreferencesDlg&)> answer) {
  // The poll checks every 10 ms because the dialog's modal loop blocks the code that opened it. It
  // fires until a visible preferences dialog is the active modal widget. It stops before calling
  // answer, so the nested loops that answer starts cannot run it a second time. It has no parent
  // and deletes itself through deleteLater.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    auto* dialog = qobject_cast<CPreferencesDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(*dialog);
  });
  poll->start(10);
}

}  // namespace

class PreferencesDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // The preference file is saved from known values and the marker is then appended to it. A test
  // can tell whether the dialog rewrote the file by whether the file still ends with the marker.
  // InitLanguage runs after the save, so the interface language starts as 1033.
  void init() {
    m_fixture = std::make_unique<QuillonFixture>();
    CCfgObject* cfg = CCfgObject::GetInstance();
    PreferenceCfg preference = cfg->GetPreference();
    preference.nOSDLanguage = 1033;
    preference.bEnableDirectScan = 1;
    preference.nApplyWith = 1;
    preference.nPowerSaving = 0;
    preference.nPromptBigImageMemory = 1;
    cfg->SetPreference(preference);
    cfg->SavePreference();
    cfg->InitLanguage();
    WriteAll(PreferencePath(), ReadAll(PreferencePath()) + kMarker);
    m_nRefreshes = 0;
  }
  void cleanup() { m_fixture.reset(); }

  // The "nothing" row expects no write. Turning direct scan off still stores the apply-with index
  // 3. An index of -1 for the big-image list is stored as 255.
  void okStoresOnlyWhatChanged_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("directScan");
    QTest::addColumn<int>("applyWith");
    QTest::addColumn<int>("powerSaving");
    QTest::addColumn<int>("bigImage");
    QTest::newRow("nothing") << Edit([](CPreferencesDlg&) {}) << false << 1033 << 1 << 1 << 0 << 1;
    QTest::newRow("language") << Edit([](CPreferencesDlg& d) {
      d.m_cmbLanguage->setCurrentIndex(d.m_cmbLanguage->findData(1031));
    }) << true << 1031 << 1 << 1
                              << 0 << 1;
    QTest::newRow("direct scan off, apply with still stored") << Edit([](CPreferencesDlg& d) {
      d.m_chkDirectScan->click();
      d.m_cmbApplyWith->setCurrentIndex(3);
    }) << true << 1033 << 0 << 3 << 0 << 1;
    QTest::newRow("power saving") << Edit([](CPreferencesDlg& d) { d.m_chkPowerSaving->click(); }) << true << 1033 << 1
                                  << 1 << 1 << 1;
    QTest::newRow("big image") << Edit([](CPreferencesDlg& d) { d.m_cmbBigImage->setCurrentIndex(2); }) << true << 1033
                               << 1 << 1 << 0 << 2;
    QTest::newRow("big image without selection")
        << Edit([](CPreferencesDlg& d) { d.m_cmbBigImage->setCurrentIndex(-1); }) << true << 1033 << 1 << 1 << 0 << 255;
  }
  void okStoresOnlyWhatChanged() {
    QFETCH(Edit, edit);
    // OK calls the refresh callback once even when nothing changed; Cancel does not call it.
    CPreferencesDlg dialog([this] { ++m_nRefreshes; });
    dialog.show();
    edit(dialog);
    dialog.m_btnOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_nRefreshes, 1);
    const QByteArray file = ReadAll(PreferencePath());
    QFETCH(bool, written);
    QCOMPARE(file.endsWith(kMarker), !written);
    QFETCH(int, language);
    QCOMPARE(CCfgObject::GetInstance()->GetUITextLangId(), language);
    // For rows that do not write the file, this check passes through "|| !written".
    QVERIFY(file.contains(QStringLiteral("<nOSDLanguage>%1</nOSDLanguage>").arg(language).toUtf8()) || !written);
    const PreferenceCfg stored = CCfgObject::GetInstance()->GetPreference();
    QCOMPARE(stored.nOSDLanguage, language);
    QFETCH(int, directScan);
    QCOMPARE(int(stored.bEnableDirectScan), directScan);
    QFETCH(int, applyWith);
    QCOMPARE(stored.nApplyWith, applyWith);
    QFETCH(int, powerSaving);
    QCOMPARE(int(stored.nPowerSaving), powerSaving);
    QFETCH(int, bigImage);
    QCOMPARE(int(stored.nPromptBigImageMemory), bigImage);
  }

  // Cancel must leave the file, the in-memory preference and the interface language unchanged, and
  // must not refresh.
  void cancelStoresNothing() {
    CPreferencesDlg dialog([this] { ++m_nRefreshes; });
    dialog.show();
    dialog.m_cmbLanguage->setCurrentIndex(dialog.m_cmbLanguage->findData(2052));
    dialog.m_chkPowerSaving->click();
    dialog.m_btnCancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_nRefreshes, 0);
    QVERIFY(ReadAll(PreferencePath()).endsWith(kMarker));
    QCOMPARE(CCfgObject::GetInstance()->GetPreference().nPowerSaving, std::uint8_t{0});
    QCOMPARE(CCfgObject::GetInstance()->GetUITextLangId(), 1033);
  }

  // Turning direct scan off disables the list but not its label. The list keeps index 1, the value
  // init stored.
  void directScanEnablesOnlyTheList() {
    CPreferencesDlg dialog(nullptr);
    dialog.show();
    QVERIFY(dialog.m_cmbApplyWith->isEnabled());
    dialog.m_chkDirectScan->click();
    QVERIFY(!dialog.m_cmbApplyWith->isEnabled());
    QVERIFY(dialog.m_lblApplyWith->isEnabled());
    QCOMPARE(dialog.m_cmbApplyWith->currentIndex(), 1);
  }

  // A language whose item is shown but not enabled is not offered; the stored one then falls
  // back to the first offered language.
  void languageNotEnabledIsNotOffered() {
    // Only the in-memory preference is changed; the file keeps its marker. With that item not
    // enabled, 1031 is left out, and index 0, holding 1033, is selected.
    CCfgObject* cfg = CCfgObject::GetInstance();
    SetStoredLanguage(1031);
    cfg->m_UIText[257].nEnable = 0;
    CPreferencesDlg dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.m_cmbLanguage->findData(1031), -1);
    QVERIFY(dialog.m_cmbLanguage->findData(2052) >= 0);
    QCOMPARE(dialog.m_cmbLanguage->currentIndex(), 0);
    QCOMPARE(dialog.m_cmbLanguage->currentData().toInt(), 1033);
  }

  // With no language offered OK stores -1, and the language comes from the desktop again.
  void noLanguageOffered() {
    CCfgObject* cfg = CCfgObject::GetInstance();
    // Every listed slot is hidden, so the dialog offers no language. LC_ALL is set before the
    // dialog is built so the desktop language is what gets read, and it is unset after OK so later
    // tests are not affected.
    for (int slot : {199, 68, 69, 257, 260, 201, 259, 256, 258, 261}) cfg->m_UIText[slot].nShow = 0;
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    CPreferencesDlg dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.m_cmbLanguage->count(), 0);
    dialog.m_btnOk->click();
    unsetenv("LC_ALL");
    QVERIFY(!ReadAll(PreferencePath()).endsWith(kMarker));
    QCOMPARE(cfg->GetUITextLangId(), 1031);
  }

  // With a stored language of 0, the dialog selects the desktop's language when it is offered and
  // 1033 when it is not.
  void storedLanguageZeroShowsTheDesktops_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("shown");
    QTest::newRow("offered") << "fr_FR.UTF-8" << 1036;
    QTest::newRow("not offered") << "pt_BR.UTF-8" << 1033;
  }
  void storedLanguageZeroShowsTheDesktops() {
    QFETCH(QString, locale);
    SetStoredLanguage(0);
    setenv("LC_ALL", locale.toUtf8().constData(), 1);
    CPreferencesDlg dialog(nullptr);
    dialog.show();
    unsetenv("LC_ALL");
    QFETCH(int, shown);
    QCOMPARE(dialog.m_cmbLanguage->currentData().toInt(), shown);
  }

  // A stored index past the list's end leaves nothing selected, and OK then stores -1.
  void indexOutsideTheListIsStoredAsNone() {
    CCfgObject* cfg = CCfgObject::GetInstance();
    PreferenceCfg preference = cfg->GetPreference();
    preference.nApplyWith = 7;
    cfg->SetPreference(preference);
    CPreferencesDlg dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.m_cmbApplyWith->currentIndex(), -1);
    dialog.m_btnOk->click();
    QCOMPARE(cfg->GetPreference().nApplyWith, -1);
  }

  // The name comes from the configuration object, while the version text and the dialog size are
  // fixed values.
  void scannerNameAndVersion() {
    CCfgObject::GetInstance()->SetSelectedScannerName(u"DS-360");
    CPreferencesDlg dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.m_lblScannerName->text(), QStringLiteral("DS-360"));
    QCOMPARE(dialog.m_lblVersion->text(), QStringLiteral("2.1.0.15"));
    QCOMPARE(dialog.size(), QSize(CPreferencesDlg::kWidth, CPreferencesDlg::kHeight));
  }

  // The third argument names a file to read a version from; this preference file yields an empty
  // string.
  void fileWithoutVersionShowsNone() {
    CPreferencesDlg dialog(nullptr, nullptr, PreferencePath().toStdString());
    QCOMPARE(dialog.GetFileVersionString(), QString());
  }

  // The tray command runs the dialog once at a time, and what OK stored takes effect.
  void trayCommandRunsTheDialog() {
    // The host needs the session and the fixture's scanner models and must run OnInitDialog before
    // the menu command.
    ScanSession session;
    CScannerStatusDlg status(session);
    CBgrdlg host(m_fixture->App().m_vecScannerModels, session);
    host.OnInitDialog();
    bool bSecondIgnored = false;
    // A second menu command issued while the dialog is modal must not open another dialog, so the
    // active modal widget stays the same. The in-preferences flag is set during the run and
    // cleared after it.
    AnswerNextModal([&host, &bSecondIgnored](CPreferencesDlg& dialog) {
      QVERIFY(host.m_bInPreferences);
      host.OnMenuPreferences();
      bSecondIgnored = QApplication::activeModalWidget() == &dialog;
      dialog.m_chkPowerSaving->click();
      dialog.m_btnOk->click();
    });
    host.OnMenuPreferences();
    QVERIFY(bSecondIgnored);
    QVERIFY(!host.m_bInPreferences);
    QCOMPARE(CCfgObject::GetInstance()->GetPreference().nPowerSaving, std::uint8_t{1});
    QVERIFY(!ReadAll(PreferencePath()).endsWith(kMarker));
  }

  // The wheel event is sent straight to the list, and the selected index must stay the same.
  void wheelNeverChangesAList() {
    CPreferencesDlg dialog(nullptr);
    dialog.show();
    const int before = dialog.m_cmbBigImage->currentIndex();
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(dialog.m_cmbBigImage, &wheel);
    QCOMPARE(dialog.m_cmbBigImage->currentIndex(), before);
  }

 private:
  // Changes the in-memory preference without saving it, so the file still ends with the marker.
  static void SetStoredLanguage(int nLanguage) {
    CCfgObject* cfg = CCfgObject::GetInstance();
    PreferenceCfg preference = cfg->GetPreference();
    preference.nOSDLanguage = nLanguage;
    cfg->SetPreference(preference);
  }

  std::unique_ptr<QuillonFixture> m_fixture;
  // Counts calls to the refresh callback the dialogs are given; init resets it.
  int m_nRefreshes = 0;
};

QTEST_MAIN(PreferencesDlgTest)
#include "tst_preferences_dlg.moc"
