// Pictures of the host skin with the event panel and of the scanner status dialog, in English
// and in Chinese, written into the build tree for a person to look at.
#include <QDir>
#include <QPainter>
#include <QTest>
#include <memory>

#include "app/core/ScanSession.h"
#include "CBgrdlg.h"
#include "CZvScanApp.h"
#include "CScannerStatusDlg.h"
#include "CZvScanDlg.h"
#include "MsgWindow.h"
#include "QuillonFixture.h"
#include "WindowMessages.h"

// Waits are generous: a sanitizer build under a full parallel test run is slow.
constexpr int kWaitMs = 30000;

class TrayScreenshots : public QObject {
  Q_OBJECT

 private slots:
  void english() { Shoot(1033, "en"); }
  void chinese() { Shoot(2052, "zh"); }

 private:
  static QString OutputFolder() {
    const QString folder = QDir::currentPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder;
  }

  static void Shoot(int nLanguage, const QString& tag) {
    QuillonFixture fixture(nLanguage);
    ScanSession session;
    CScannerStatusDlg status(session);
    CBgrdlg host(fixture.App().m_vecScannerModels, session);
    host.OnInitDialog();
    host.show();
    QTRY_VERIFY_WITH_TIMEOUT(host.m_bReady, kWaitMs);
    host.ShowPanel();
    CZvScanDlg& panel = *host.m_pScanDlg;
    QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), kWaitMs);
    QTest::qWait(50);

    // The host is drawn on a mid grey, so that its shadow and frame show; the panel on top.
    QImage picture(CBgrdlg::kWidth, CBgrdlg::kHeight + 26, QImage::Format_ARGB32);
    picture.fill(QColor(128, 128, 128));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, host.grab());
    painter.drawPixmap(6, 25, panel.grab());
    painter.end();
    QVERIFY(picture.save(OutputFolder() + "/panel_" + tag + ".png"));
    QVERIFY(host.grab().save(OutputFolder() + "/host_" + tag + ".png"));

    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_SHOW, 0);
    QTRY_VERIFY_WITH_TIMEOUT(status.isVisible(), kWaitMs);
    PostMessage(status.Handle(), WM_UI_NOTIFY, UPDATE_PROGRESS, 42);
    QTRY_COMPARE_WITH_TIMEOUT(status.ProgressPos(), 42, kWaitMs);
    QTest::qWait(50);
    QVERIFY(status.grab().save(OutputFolder() + "/status_" + tag + ".png"));
  }
};

QTEST_MAIN(TrayScreenshots)
#include "tst_tray_screenshots.moc"
