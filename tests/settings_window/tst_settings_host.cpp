// The host window's hold on the settings window: created hidden, shown from the tray and from
// the panel's settings button, hidden with its modal dialogs closed when the scanner goes away.
#include "app/core/ScanSession.h"
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "CBgrdlg.h"
#include "CZvScanApp.h"
#include "CEdgeCrt.h"
#include "CScanSettingDlg.h"
#include "CScanUiBridge.h"
#include "CScannerStatusDlg.h"
#include "CSettingDlg.h"
#include "CZvScanDlg.h"
#include "QuillonFixture.h"
#include "ScanUiPort.h"
#include "ProcessCups.h"
#include "SettingsFixture.h"
#include "SettingsTestSupport.h"
#include "TrayIcon.h"
#include "UserCfgFiles.h"

class SettingsHostTest : public QObject {
  Q_OBJECT

 private slots:
  // The settings window's destination page lists the printers of a scheduler of the test's own.
  void initTestCase() { QVERIFY2(ProcessCups().Started(), ProcessCups().Why().c_str()); }

  void init() {
    m_fixture = std::make_unique<QuillonFixture>();
    m_status = std::make_unique<CScannerStatusDlg>(m_session);
    m_host = std::make_unique<CBgrdlg>(m_fixture->App().m_vecScannerModels, m_session);
    m_host->CreatePanels();
    m_bridge = std::make_unique<CScanUiBridge>(m_status->Handle(), m_host->m_pScanDlg->Handle(), *m_host);
    SetScanUiPort(m_bridge.get());
    m_host->OnInitDialog();
    m_host->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_host->m_bReady, kWaitMs);
  }

  void cleanup() {
    SetScanUiPort(nullptr);
    m_host.reset();
    m_status.reset();
    m_bridge.reset();
    m_fixture.reset();
  }

  void trayCommandShowsTheWindowAndCancelBringsThePanel() {
    CSettingDlg* settings = m_host->m_pSettingDlg;
    QVERIFY(settings != nullptr);
    QVERIFY(!settings->isVisible());
    m_host->OnMenuSettings();
    QVERIFY(settings->isVisible());
    // The panel stays away while the settings window is open.
    m_host->ShowPanel();
    QVERIFY(!m_host->m_pScanDlg->isVisible());
    Child<QPushButton>(settings, IDCANCEL)->click();
    QVERIFY(!settings->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_host->m_pScanDlg->isVisible(), kWaitMs);
  }

  void panelSettingsButtonShowsTheWindow() {
    m_host->ShowPanel();
    QTRY_VERIFY_WITH_TIMEOUT(m_host->m_pScanDlg->isVisible(), kWaitMs);
    m_host->m_pScanDlg->OnBnClickedSettings();
    QVERIFY(m_host->m_pSettingDlg->isVisible());
    QVERIFY(!m_host->m_pScanDlg->isVisible());
  }

  // The scanner goes away while the edge dialog is open: the dialog ends like Cancel and the
  // window hides without saving.
  void deviceRemovalClosesTheDialogsAndHides() {
    CSettingDlg* settings = m_host->m_pSettingDlg;
    m_host->OnMenuSettings();
    Child<QTabBar>(settings, 1026)->setCurrentIndex(1);
    CScanSettingDlg* page = settings->ScanSettingPage();
    Child<QCheckBox>(page, 1059)->setChecked(true);
    page->UpdateImageProcessingState();
    const QString jobFile = QString::fromLocal8Bit(GetMyCfgFilePathByType(CFG_FILE_BUTTON, 0));
    const JobFile before = ReadJobFile(jobFile);
    bool bUnplugged = false;
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY_WITH_TIMEOUT(page->m_pEdgeCrt != nullptr && page->m_pEdgeCrt->isVisible(), kWaitMs);
      QCOMPARE(m_fixture->Control({"unplug"}), 0);
      bUnplugged = true;
    });
    Child<QPushButton>(page, 1003)->click();
    QVERIFY(bUnplugged);
    QVERIFY(page->m_pEdgeCrt == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!settings->isVisible(), kWaitMs);
    QCOMPARE(m_host->Tray()->IconNumber(), static_cast<int>(kIconNoScanner));
    QVERIFY(ReadJobFile(jobFile) == before);
  }

 private:
  std::unique_ptr<QuillonFixture> m_fixture;
  ScanSession m_session;
  std::unique_ptr<CScannerStatusDlg> m_status;
  std::unique_ptr<CBgrdlg> m_host;
  std::unique_ptr<CScanUiBridge> m_bridge;
};

QTEST_MAIN(SettingsHostTest)
#include "tst_settings_host.moc"
