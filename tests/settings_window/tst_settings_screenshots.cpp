// Pictures of the settings window on each tab and of the edge and background dialogs, in
// English, Chinese, German and Russian with both scanner models, written into the build tree for a
// person to look at.
#include <QComboBox>
#include <QDir>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "CBackColSmtDlg.h"
#include "CCfgObject.h"
#include "CEdgeCrt.h"
#include "CSettingDlg.h"
#include <QScrollBar>
#include "SettingsFixture.h"
#include "SettingsTestSupport.h"

class SettingsScreenshots : public QObject {
  Q_OBJECT

 private slots:
  void shoot_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("model");
    for (const auto& [language, tag] :
         {std::pair{1033, "en"}, std::pair{2052, "zh"}, std::pair{1031, "de"}, std::pair{1049, "ru"}}) {
      for (const char* model : {"DS-360", "FB-1200"}) {
        QTest::newRow(qPrintable(QString("%1 %2").arg(tag, model))) << language << QString(tag) << QString(model);
      }
    }
  }
  void shoot() {
    QFETCH(int, language);
    QFETCH(QString, tag);
    QFETCH(QString, model);
    SettingsFixture fixture(model, language);
    const QString name = tag + "_" + model;
    CSettingDlg window;
    window.show();
    auto* tabs = Child<QTabBar>(&window, 1026);
    for (int tab = 0; tab < 3; ++tab) {
      tabs->setCurrentIndex(tab);
      QVERIFY(window.grab().save(Folder() + QString("/settings_tab%1_%2.png").arg(tab).arg(name)));
    }
    // The PDF job's destination: its shipped English format and compression in this language.
    auto* scanTo = Child<QComboBox>(&window, 1006);
    tabs->setCurrentIndex(0);
    Choose(scanTo, scanTo->findData(kDestPdf));
    QVERIFY(window.grab().save(Folder() + "/settings_tab0_pdf_" + name + ".png"));
    Choose(scanTo, scanTo->findData(kDestFolder));
    tabs->setCurrentIndex(1);
    window.ScrollBar()->setValue(window.ScrollBar()->maximum());
    QVERIFY(window.grab().save(Folder() + "/settings_tab1_bottom_" + name + ".png"));
    ButtonCfg record = window.Record();
    record.bFliedColorBlack = 1;
    CEdgeCrt edge(record);
    edge.show();
    QVERIFY(edge.grab().save(Folder() + "/edge_" + name + ".png"));
    record.bSmoothing = 1;
    CBackColSmtDlg background(record);
    background.show();
    QVERIFY(background.grab().save(Folder() + "/background_" + name + ".png"));
  }

 private:
  static QString Folder() {
    const QString folder = QDir::currentPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder;
  }
};

QTEST_MAIN(SettingsScreenshots)
#include "tst_settings_screenshots.moc"
