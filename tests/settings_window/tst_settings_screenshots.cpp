// The settings window on each tab and the edge and background dialogs, in every language with
// both scanner models, looked at as a person looks: no text cut without a tooltip, no control
// over another, no text left in English where the language has one, every control of a page
// fully in view at some scroll position. The pictures are written into the build tree too.
#include <QComboBox>
#include <QDir>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "CBackColSmtDlg.h"
#include "CCfgObject.h"
#include "CEdgeCrt.h"
#include "CSettingDlg.h"
#include "LayoutAudit.h"
#include "SettingsFixture.h"
#include "SettingsTestSupport.h"

class SettingsScreenshots : public QObject {
  Q_OBJECT

 private slots:
  void shoot_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("model");
    for (const LanguageFile& language : kLanguageFiles) {
      for (const char* model : {"DS-360", "FB-1200"}) {
        QTest::newRow(qPrintable(QString("%1 %2").arg(language.tag, model)))
            << language.id << QString(language.tag) << QString(language.file) << QString(model);
      }
    }
  }
  void shoot() {
    QFETCH(int, language);
    QFETCH(QString, tag);
    QFETCH(QString, file);
    QFETCH(QString, model);
    SettingsFixture fixture(model, language);
    LanguageTexts texts(fixture.quillon.Dist() + "/Brastel", file);
    // The paper list names the scanner's first paper as its model file does.
    texts.AllowAsIs({QStringLiteral("Auto")});
    const QString name = tag + "_" + model;
    QStringList faults;
    CSettingDlg window;
    window.show();
    auto* tabs = Child<QTabBar>(&window, 1026);
    for (int tab = 0; tab < 3; ++tab) {
      tabs->setCurrentIndex(tab);
      QVERIFY(window.grab().save(Folder() + QString("/settings_tab%1_%2.png").arg(tab).arg(name)));
      faults += Prefixed(QString("tab %1").arg(tab), AuditLayout(&window, texts) + NeverInView(window));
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
    faults += Prefixed("edge", AuditLayout(&edge, texts) + Describe(ClippedControls(&edge)));
    record.bSmoothing = 1;
    CBackColSmtDlg background(record);
    background.show();
    QVERIFY(background.grab().save(Folder() + "/background_" + name + ".png"));
    faults += Prefixed("background", AuditLayout(&background, texts) + Describe(ClippedControls(&background)));
    faults.replaceInStrings(QString::fromLocal8Bit(qgetenv("HOME")), QStringLiteral("~"));
    const QString news = CompareWithKnownFaults(QUILLON_KNOWN_LAYOUT_FAULTS, QTest::currentDataTag(), faults);
    QVERIFY2(news.isEmpty(), qPrintable("\n" + news));
  }

 private:
  static QString Folder() {
    const QString folder = QDir::currentPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder;
  }

  static QStringList Prefixed(const QString& where, const QStringList& faults) {
    QStringList lines;
    for (const QString& fault : faults) lines << where + ": " + fault;
    return lines;
  }

  static QStringList Describe(const QSet<QWidget*>& controls) {
    QStringList lines;
    for (QWidget* control : controls) lines << ::Describe(control) + ": never fully in view";
    return lines;
  }

  // The controls of the shown page that no scroll position shows whole.
  static QStringList NeverInView(CSettingDlg& window) {
    QScrollBar* bar = window.ScrollBar();
    QSet<QWidget*> hidden = ClippedControls(&window);
    for (int position = bar->minimum(); position <= bar->maximum(); ++position) {
      bar->setValue(position);
      hidden &= ClippedControls(&window);
    }
    bar->setValue(bar->minimum());
    return Describe(hidden);
  }
};

QTEST_MAIN(SettingsScreenshots)
#include "tst_settings_screenshots.moc"
