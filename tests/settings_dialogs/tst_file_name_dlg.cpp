// The file-name template dialog on the offscreen platform, with the virtual scanner's template
// functions behind it: the example, the serial-number rule and what OK stores.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>

#include "CDestinationDlg.h"
#include "CFileNameSetDlg.h"
#include "CFormatCaptions.h"
#include "CHLDObject.h"
#include "MsgWindow.h"
#include "QuillonFixture.h"
#include "SettingsTestKit.h"
#include "SettingsText.h"
#include "StatusReport.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

namespace {

// Collects the hardware layer's template list through its count and indexed getters. An index
// whose getter returns nonzero is skipped, so the result can be shorter than the count. The count
// starts at zero, so nothing is read unless the layer reports one.
QStringList LayerTemplates() {
  QStringList templates;
  int count = 0;
  g_pHLDObject->GetFileNameTemplateCount(&count);
  for (int i = 0; i < count; ++i) {
    // The buffer is zero-filled, so the text ends at the first zero even when the layer writes
    // fewer characters than the buffer holds.
    char16_t text[HLD_PATH_CHARS] = {};
    if (g_pHLDObject->GetFileNameTemplate(i, text) == 0) templates << QString::fromStdU16String(text);
  }
  return templates;
}

}  // namespace

class FileNameSetDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test gets a fresh fixture and a zeroed record with the template "Doc_<####>" and serial
  // 5, which the counting example relies on ("Doc_0005"). The current format caption is cleared,
  // so the example ends in ".jpg" unless a row sets a format.
  void init() {
    m_fixture = std::make_unique<QuillonFixture>();
    std::memset(&m_record, 0, sizeof m_record);
    SetFieldText(m_record.szFileNameTemplate, QStringLiteral("Doc_<####>"));
    m_record.nFileNameSN = 5;
    g_strCurFileFormat.clear();
  }
  void cleanup() { m_fixture.reset(); }

  // A refused entry leaves the field at the stored 5. "1234567" is refused, but "0000042", also
  // seven characters, is kept, so the rule bounds the number's value rather than its length. An
  // empty field is accepted and reports nothing.
  void sequenceRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "12a" << true << "5";
    QTest::newRow("too large") << "1234567" << true << "5";
    QTest::newRow("sign") << "-3" << true << "5";
    QTest::newRow("largest") << "999999" << false << "999999";
    QTest::newRow("leading zeros") << "0000042" << false << "0000042";
    QTest::newRow("empty") << "" << false << "";
  }
  void sequenceRule() {
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(QString, shown);
    // The recorder is created before the dialog, so it catches any status code raised while the
    // dialog is built or the text is set.
    StatusRecorder recorder;
    CFileNameSetDlg dialog(m_record, *g_pHLDObject);
    dialog.show();
    dialog.m_edtSequence->setText(typed);
    QCOMPARE(dialog.m_edtSequence->text(), shown);
    // The whole vector is compared, so a refused entry must report exactly one code and an
    // accepted one none.
    QCOMPARE(recorder.codes, refused ? std::vector<int>{STATUS_BAD_SEQUENCE} : std::vector<int>{});
  }

  // Format 0 leaves the caption empty and -1 sets a caption no format matches; both expect ".jpg".
  // In the counting row, serial 5 with four '#' gives "Doc_0005", then the next name "Doc_0006",
  // with four spaces between them.
  void example_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("example");
    QTest::newRow("counting") << "Doc_<####>" << 0 << "Doc_0005.jpg    Doc_0006.jpg";
    QTest::newRow("fixed") << "Fixed" << 0 << "Fixed.jpg";
    QTest::newRow("multi-page tiff") << "Fixed" << int(kSlotFormatMultiTiff) << "Fixed.tif";
    QTest::newRow("pdf") << "Fixed" << int(kSlotFormatPdf) << "Fixed.pdf";
    QTest::newRow("xlsx") << "Fixed" << int(kSlotFormatXlsx) << "Fixed.xlsx";
    QTest::newRow("bmp") << "Fixed" << int(kSlotFormatBmp) << "Fixed.bmp";
    QTest::newRow("unknown caption") << "Fixed" << -1 << "Fixed.jpg";
  }
  void example() {
    QFETCH(QString, templ);
    QFETCH(int, format);
    QFETCH(QString, example);
    // A positive format uses that format's caption, a negative one uses the unmatched caption
    // "Bitmap?", and zero uses an empty caption.
    g_strCurFileFormat = format > 0 ? UiText(format).toStdU16String() : format < 0 ? u"Bitmap?" : u"";
    SetFieldText(m_record.szFileNameTemplate, templ);
    CFileNameSetDlg dialog(m_record, *g_pHLDObject);
    dialog.show();
    // The example appears only some time after show, so the check retries until kWaitMs runs out.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.m_lblExample->text(), example, kWaitMs);
  }

  // Typing refreshes the example once the typing stops; choosing an item at once.
  void exampleFollowsTheTemplate() {
    SetFieldText(m_record.szFileNameTemplate, QStringLiteral("Fixed"));
    CFileNameSetDlg dialog(m_record, *g_pHLDObject);
    dialog.show();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.m_lblExample->text(), QStringLiteral("Fixed.jpg"), kWaitMs);
    // Right after typing, the label must still show the old example while the refresh timer runs.
    // Only after the timer fires does it show "Typed.jpg".
    dialog.m_cmbTemplate->lineEdit()->selectAll();
    QTest::keyClicks(dialog.m_cmbTemplate->lineEdit(), QStringLiteral("Typed"));
    QCOMPARE(dialog.m_lblExample->text(), QStringLiteral("Fixed.jpg"));
    QVERIFY(dialog.IsTimerRunning(IDT_FILENAME_EXAMPLE));
    QTRY_COMPARE_WITH_TIMEOUT(dialog.m_lblExample->text(), QStringLiteral("Typed.jpg"), kWaitMs);
    const int item = dialog.m_cmbTemplate->findText(QStringLiteral("Document_<####>"));
    QVERIFY(item >= 0);
    dialog.m_cmbTemplate->setCurrentIndex(item);
    // Setting the index alone does not emit activated, so the test emits it itself to act like a
    // user's choice. The example then refreshes without waiting for the timer, which is checked to
    // be stopped.
    emit dialog.m_cmbTemplate->activated(item);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.m_lblExample->text(), QStringLiteral("Document_0005.jpg    Document_0006.jpg"),
                              kWaitMs);
    QVERIFY(!dialog.IsTimerRunning(IDT_FILENAME_EXAMPLE));
  }

  // The list holds the layer's templates sorted without regard to case. The edit text is still the
  // record's template, even though that template is not in the layer's list yet.
  void templateListIsTheLayersSorted() {
    CFileNameSetDlg dialog(m_record, *g_pHLDObject);
    QStringList listed;
    for (int i = 0; i < dialog.m_cmbTemplate->count(); ++i) listed << dialog.m_cmbTemplate->itemText(i);
    QStringList expected = LayerTemplates();
    expected.sort(Qt::CaseInsensitive);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(listed, expected);
    QCOMPARE(dialog.m_cmbTemplate->currentText(), QStringLiteral("Doc_<####>"));
  }

  // "=" clears the edit text, and an empty cell leaves the shown template. An emptied template is
  // stored as "<now>_<####>". An empty sequence stores 0 and reports STATUS_BAD_SEQUENCE, yet the
  // dialog is still accepted. A 300-character template is cut to 255.
  void okStores_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("storedTemplate");
    QTest::addColumn<int>("storedSequence");
    QTest::addColumn<std::vector<int>>("codes");
    QTest::newRow("shown template") << ""
                                    << "17"
                                    << "Doc_<####>" << 17 << std::vector<int>{};
    QTest::newRow("empty template") << "="
                                    << "17"
                                    << "<now>_<####>" << 17 << std::vector<int>{};
    QTest::newRow("empty sequence") << ""
                                    << ""
                                    << "Doc_<####>" << 0 << std::vector<int>{STATUS_BAD_SEQUENCE};
    QTest::newRow("longer than a field") << QString(300, QLatin1Char('a')) << "1" << QString(255, QLatin1Char('a')) << 1
                                         << std::vector<int>{};
  }
  void okStores() {
    QFETCH(QString, templ);
    QFETCH(QString, sequence);
    StatusRecorder recorder;
    CFileNameSetDlg dialog(m_record, *g_pHLDObject);
    dialog.show();
    if (templ == "=")
      dialog.m_cmbTemplate->setEditText(QString());
    else if (!templ.isEmpty())
      dialog.m_cmbTemplate->setEditText(templ);
    dialog.m_edtSequence->setText(sequence);
    // The box is checked so the row can expect bOverWrite to be 1.
    dialog.m_chkOverwrite->setChecked(true);
    dialog.m_btnOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QFETCH(QString, storedTemplate);
    QFETCH(int, storedSequence);
    QFETCH(std::vector<int>, codes);
    QCOMPARE(FieldText(m_record.szFileNameTemplate), storedTemplate);
    QCOMPARE(m_record.nFileNameSN, storedSequence);
    QCOMPARE(m_record.bOverWrite, 1);
    QCOMPARE(recorder.codes, codes);
    // A template the user did not pick from the list joins the hardware layer's list.
    QVERIFY(LayerTemplates().contains(storedTemplate));
  }

  // "Doc_<####>" is missing from the layer's list until OK is pressed. After that, it is in the
  // layer's list and in a newly built dialog's list.
  void shownTemplateJoinsTheList() {
    QVERIFY(!LayerTemplates().contains(QStringLiteral("Doc_<####>")));
    CFileNameSetDlg dialog(m_record, *g_pHLDObject);
    dialog.show();
    dialog.m_btnOk->click();
    QVERIFY(LayerTemplates().contains(QStringLiteral("Doc_<####>")));
    CFileNameSetDlg again(m_record, *g_pHLDObject);
    QVERIFY(again.m_cmbTemplate->findText(QStringLiteral("Doc_<####>")) >= 0);
  }

  void cancelAndCloseStoreNothing_data() {
    QTest::addColumn<bool>("byDeviceRemoval");
    QTest::newRow("cancel") << false;
    QTest::newRow("device removal") << true;
  }
  void cancelAndCloseStoreNothing() {
    QFETCH(bool, byDeviceRemoval);
    // The copy is taken before the dialog exists, so the later byte comparison covers anything the
    // dialog writes into the record.
    const ButtonCfg before = m_record;
    CFileNameSetDlg dialog(m_record, *g_pHLDObject);
    dialog.show();
    dialog.m_cmbTemplate->setEditText(QStringLiteral("Other_<#>"));
    dialog.m_edtSequence->setText(QStringLiteral("77"));
    dialog.m_chkOverwrite->setChecked(true);
    // The close message is posted, so the dialog hides only when the event loop runs, which is why
    // the next check waits.
    if (byDeviceRemoval)
      PostMessage(dialog.Handle(), WM_CLOSE_WINDOW, 0, 0);
    else
      dialog.m_btnCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kWaitMs);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(std::memcmp(&before, &m_record, sizeof m_record) == 0);
    // A rejected dialog must not add the typed template to the layer's list.
    QVERIFY(!LayerTemplates().contains(QStringLiteral("Other_<#>")));
  }

  // Without the hardware layer: no list, no example, and OK still stores the typed template.
  void withoutTheHardwareLayer() {
    // A default-built helper stands for the absent layer: the list stays empty, and the example
    // stays empty even after OK.
    ZvScan_HLDHelper missing;
    CFileNameSetDlg dialog(m_record, missing);
    dialog.show();
    QCOMPARE(dialog.m_cmbTemplate->count(), 0);
    dialog.m_cmbTemplate->setEditText(QStringLiteral("Typed_<#>"));
    dialog.m_btnOk->click();
    QCOMPARE(dialog.m_lblExample->text(), QString());
    QCOMPARE(FieldText(m_record.szFileNameTemplate), QStringLiteral("Typed_<#>"));
  }

 private:
  std::unique_ptr<QuillonFixture> m_fixture;
  ButtonCfg m_record;
};

QTEST_MAIN(FileNameSetDlgTest)
#include "tst_file_name_dlg.moc"
