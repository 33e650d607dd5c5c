// The folder and application picker on the offscreen platform: the rows it lists, what Add and
// Remove do, and the list file that OK writes (compared by content).
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "CSelectXDlg.h"
#include "MsgWindow.h"
#include "QuillonFixture.h"
#include "SettingsTestKit.h"
#include "StatusReport.h"
#include "widgets/UiEnv.h"
#include "UserCfgFiles.h"
#include "WindowMessages.h"

namespace {

// Folder mode picks the path list and application mode the application list. Each test seeds this
// file before opening the dialog and, where it clicks OK, reads it back afterwards.
QString ListPath(bool bFolderMode) {
  return QString::fromStdString(GetMyCfgFilePathByType(bFolderMode ? CFG_FILE_PATH_LIST : CFG_FILE_APP_LIST));
}

// Reads the row texts in list order, so every comparison checks order as well as content; the
// fixed rows come first in each expected list.
QStringList Rows(const CSelectXDlg& dialog) {
  QStringList rows;
  for (int i = 0; i < dialog.m_lstRows->count(); ++i) rows << dialog.m_lstRows->item(i)->text();
  return rows;
}

}  // namespace

class SelectXDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test gets a fresh fixture. Its folders are made in a "folders" directory beside Dist().
  // "Scans" and "scans" are two separate folders only on a case-sensitive file system, which the
  // "other letter case" row relies on.
  void init() {
    m_fixture = std::make_unique<QuillonFixture>();
    m_root = m_fixture->Dist() + "/../folders/";
    // cleanPath resolves the "/../", for example ".../dist/../folders/" becomes ".../folders", and
    // the slash is then added back so m_root ends in exactly one "/".
    m_root = QDir::cleanPath(m_root) + "/";
    for (const char* name : {"Pictures", "Documents", "Scans", "scans", "Other"}) QDir().mkpath(m_root + name);
    // Both keep their trailing slash, the form the fixed rows are expected in. Pictures is listed
    // before Documents even though SetFolderPaths takes Documents first.
    m_pictures = m_root + "Pictures/";
    m_documents = m_root + "Documents/";
  }
  void cleanup() { m_fixture.reset(); }

  // chosen is the name picked in the browser, taken under m_root unless it starts with "/". saved
  // holds the list file's entries, with "@" standing for m_root. code is the single status
  // expected (0 for none), and added is the extra row expected (empty for none).
  void addFolder_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("added");
    // A fixed folder, whether chosen directly or through a link, is refused. A saved entry matches
    // with or without its slash, while another letter case counts as new. A new folder gains a
    // trailing slash, but "/" stays "/".
    QTest::newRow("pictures") << "Pictures" << QStringList{} << int(STATUS_FIXED_FOLDER) << "";
    QTest::newRow("documents through a link") << "DocLink" << QStringList{} << int(STATUS_FIXED_FOLDER) << "";
    QTest::newRow("listed without its slash") << "Scans" << QStringList{"@Scans/"} << int(STATUS_ENTRY_LISTED) << "";
    QTest::newRow("listed with a slash") << "Scans" << QStringList{"@Scans"} << int(STATUS_ENTRY_LISTED) << "";
    QTest::newRow("other letter case") << "scans" << QStringList{"@Scans/"} << 0 << "@scans/";
    QTest::newRow("new folder") << "Other" << QStringList{"@Scans/"} << 0 << "@Other/";
    QTest::newRow("root") << "/" << QStringList{} << 0 << "/";
  }
  void addFolder() {
    QFETCH(QString, chosen);
    QFETCH(QStringList, saved);
    QFETCH(int, code);
    QFETCH(QString, added);
    // DocLink points at Documents, so the "documents through a link" row reaches a fixed folder by
    // another path.
    QFile::link(m_root + "Documents", m_root + "DocLink");
    // For example "@Scans/" becomes m_root + "Scans/".
    for (QString& entry : saved) entry.replace("@", m_root);
    WriteAll(ListPath(true), ListFileText(saved));
    StatusRecorder recorder;
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    dialog.show();
    // The answer is arranged before the click that opens the browser.
    AnswerNextFileDialog(chosen.startsWith("/") ? chosen : m_root + chosen);
    dialog.m_btnAdd->click();
    // The expected rows are the two fixed rows, then the saved entries exactly as written, then
    // the added row if there is one.
    QStringList expected = QStringList{m_pictures, m_documents} + saved;
    if (!added.isEmpty()) expected << added.replace("@", m_root);
    QCOMPARE(Rows(dialog), expected);
    // The recorder collects every status reported during the test, so this expects exactly one
    // code or none at all.
    QCOMPARE(recorder.codes, code != 0 ? std::vector<int>{code} : std::vector<int>{});
  }

  void cancelledBrowserAddsNothing() {
    StatusRecorder recorder;
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    dialog.show();
    // An empty answer acts as a cancelled browser: no row is added and no status is reported.
    AnswerNextFileDialog(QString());
    dialog.m_btnAdd->click();
    QCOMPARE(Rows(dialog), (QStringList{m_pictures, m_documents}));
    QVERIFY(recorder.codes.empty());
  }

  // An entry whose folder is gone is listed all the same and written back: only Remove drops one.
  void missingFolderStaysListed() {
    // "Gone/" does not exist and "not/absolute" is relative, yet both stay listed as written.
    const QStringList saved = {m_root + "Gone/", m_root + "Scans/", QStringLiteral("not/absolute")};
    WriteAll(ListPath(true), ListFileText(saved));
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    dialog.show();
    QCOMPARE(Rows(dialog), QStringList({m_pictures, m_documents}) + saved);
    // Every row gets an icon, including the rows for the missing and the relative entries.
    for (int row = 0; row < dialog.m_lstRows->count(); ++row) QVERIFY(!dialog.m_lstRows->item(row)->icon().isNull());
    dialog.m_btnOk->click();
    // OK writes the entries back as they were read, so the file content is unchanged.
    QCOMPARE(ReadAll(ListPath(true)), ListFileText(saved));
  }

  // selected is a row index in the dialog: 0 and 1 are the fixed rows, 2 and 3 are the saved "A/"
  // and "B/", and -1 means no selection. Remove with no selection or on a fixed row changes
  // nothing.
  void remove_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("no row") << -1 << QStringList{"A/", "B/"};
    QTest::newRow("fixed row") << 1 << QStringList{"A/", "B/"};
    QTest::newRow("first saved row") << 2 << QStringList{"B/"};
    QTest::newRow("last saved row") << 3 << QStringList{"A/"};
  }
  void remove() {
    QFETCH(int, selected);
    QFETCH(QStringList, kept);
    WriteAll(ListPath(true), ListFileText({"A/", "B/"}));
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    dialog.show();
    if (selected >= 0) dialog.m_lstRows->item(selected)->setSelected(true);
    dialog.m_btnRemove->click();
    QCOMPARE(Rows(dialog), QStringList({m_pictures, m_documents}) + kept);
    dialog.m_btnOk->click();
    // The file written by OK holds only the kept entries, so the effect of Remove reaches the
    // disk.
    QCOMPARE(ReadAll(ListPath(true)), ListFileText(kept));
  }

  void okReturnsTheSelectedRow_data() {
    QTest::addColumn<int>("selected");
    QTest::newRow("none") << -1;
    QTest::newRow("fixed") << 0;
    QTest::newRow("saved") << 2;
  }
  void okReturnsTheSelectedRow() {
    QFETCH(int, selected);
    WriteAll(ListPath(true), ListFileText({"A/"}));
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    dialog.show();
    if (selected >= 0) dialog.m_lstRows->item(selected)->setSelected(true);
    dialog.m_btnOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The returned index counts the fixed rows too, for example 2 for "A/", and is -1 when nothing
    // is selected.
    QCOMPARE(dialog.GetSelectedRow(), selected);
  }

  // OK writes the file even when nothing changed, and makes it when it was missing.
  void okWritesTheFileAlways() {
    // The file is deleted first, so OK has to create it; ListFileText({}) is the content an empty
    // list is written as.
    QFile::remove(ListPath(true));
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    dialog.show();
    dialog.m_btnOk->click();
    QCOMPARE(ReadAll(ListPath(true)), ListFileText({}));
  }

  // With no Pictures path, Documents is the only fixed row, so row 1 is the saved "A/" and
  // removing it leaves just "B/".
  void withoutPicturesOneFixedRow() {
    WriteAll(ListPath(true), ListFileText({"A/", "B/"}));
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, QString());
    dialog.show();
    QCOMPARE(dialog.FixedRowCount(), 1);
    dialog.m_lstRows->item(1)->setSelected(true);
    dialog.m_btnRemove->click();
    dialog.m_btnOk->click();
    QCOMPARE(ReadAll(ListPath(true)), ListFileText({"B/"}));
  }

  void cancelWritesNothing() {
    const QByteArray before = ListFileText({"A/"});
    WriteAll(ListPath(true), before);
    StatusRecorder recorder;
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    dialog.show();
    // The Add succeeds here, yet Cancel leaves the file byte for byte as before.
    AnswerNextFileDialog(m_root + "Other");
    dialog.m_btnAdd->click();
    dialog.m_btnCancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.GetSelectedRow(), -1);
    QCOMPARE(ReadAll(ListPath(true)), before);
  }

  // A non-executable file and a folder are refused as not a program. The fixed application and an
  // entry already listed are both refused as listed.
  void addApplication_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("added");
    QTest::newRow("program") << "tool" << 0 << true;
    QTest::newRow("not executable") << "notes.txt" << int(STATUS_NOT_A_PROGRAM) << false;
    QTest::newRow("a folder") << "folder" << int(STATUS_NOT_A_PROGRAM) << false;
    QTest::newRow("the fixed application") << "fixed" << int(STATUS_ENTRY_LISTED) << false;
    QTest::newRow("listed already") << "listed" << int(STATUS_ENTRY_LISTED) << false;
  }
  void addApplication() {
    QFETCH(QString, chosen);
    QFETCH(int, code);
    QFETCH(bool, added);
    // Every file is a shell script. All but notes.txt get owner execute permission, so notes.txt
    // is the only one refused for lacking it.
    for (const char* name : {"tool", "notes.txt", "fixed", "listed"}) {
      WriteAll(m_root + name, "#!/bin/sh\n");
      if (QString(name) != "notes.txt") {
        QFile::setPermissions(m_root + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      }
    }
    QDir().mkpath(m_root + "folder");
    WriteAll(ListPath(false), ListFileText({m_root + "listed"}));
    StatusRecorder recorder;
    CSelectXDlg dialog;
    dialog.SetMode(false);
    // The fixed application becomes row 0 and the listed entry row 1.
    dialog.SetApplicationPath(m_root + "fixed");
    dialog.show();
    QCOMPARE(dialog.windowTitle(), UiText(79));
    AnswerNextFileDialog(m_root + chosen);
    dialog.m_btnAdd->click();
    QStringList expected{m_root + "fixed", m_root + "listed"};
    if (added) expected << m_root + chosen;
    QCOMPARE(Rows(dialog), expected);
    QCOMPARE(recorder.codes, code != 0 ? std::vector<int>{code} : std::vector<int>{});
    dialog.m_btnOk->click();
    // mid(1) drops the fixed application: the file holds only the user's entries, for example
    // {listed, tool} after adding tool.
    QCOMPARE(ReadAll(ListPath(false)), ListFileText(expected.mid(1)));
  }

  // A device-removal close while the folder browser is open cancels both and writes nothing.
  void closeWhileBrowsing() {
    const QByteArray before = ListFileText({"A/"});
    WriteAll(ListPath(true), before);
    CSelectXDlg dialog;
    dialog.SetMode(true);
    dialog.SetFolderPaths(m_documents, m_pictures);
    // The timer is owned by the dialog and waits until exec() has made the dialog the active modal
    // widget. It then arms the close and clicks Add, which opens the browser on top of the dialog.
    auto* poll = new QTimer(&dialog);
    connect(poll, &QTimer::timeout, [&dialog, poll] {
      if (QApplication::activeModalWidget() != &dialog) return;
      poll->stop();
      AnswerNextFileDialogAfterClose(dialog);
      dialog.m_btnAdd->click();
    });
    poll->start(10);
    // exec() must end as Rejected, and the rows, the file and the selection must all stay as they
    // were before the Add.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(Rows(dialog), (QStringList{m_pictures, m_documents, "A/"}));
    QCOMPARE(ReadAll(ListPath(true)), before);
    QCOMPARE(dialog.GetSelectedRow(), -1);
  }

 private:
  // Once the browser is open: the host posts WM_CLOSE to the picker, then the user would
  // still choose a folder; neither may add or write anything.
  static void AnswerNextFileDialogAfterClose(CSelectXDlg& dialog) {
    // This timer has no parent and deletes itself once a QFileDialog is active. Until then it
    // polls every 10 ms, and once the browser is found it posts the close to the picker's handle.
    auto* poll = new QTimer;
    connect(poll, &QTimer::timeout, [poll, &dialog] {
      auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (browser == nullptr) return;
      poll->stop();
      poll->deleteLater();
      PostMessage(dialog.Handle(), WM_CLOSE_WINDOW, 0, 0);
    });
    poll->start(10);
  }

  // Created in init and released in cleanup, so no state is carried from one test to the next.
  std::unique_ptr<QuillonFixture> m_fixture;
  QString m_root;
  QString m_pictures;
  QString m_documents;
};

QTEST_MAIN(SelectXDlgTest)
#include "tst_select_x_dlg.moc"
