// The scan settings and page settings pages on their own, with a job record of the test's own,
// the installed configuration library and the virtual scanner (both models) behind them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "CCfgObject.h"
#include "CEdgeCrt.h"
#include "CPageSettingDlg.h"
#include "CScanSettingDlg.h"
#include "PageControls.h"
#include "SettingsFixture.h"
#include "SettingsTestSupport.h"
#include "SettingsText.h"
#include "widgets/UiEnv.h"

namespace {

// The only status code editChecks expects the page to send through m_reportStatus, and only on
// rows whose bCode column is true; every other row expects no report at all.
constexpr int kStatusNotAccepted = 226;

// A page of type Page in a view of its own, editing `record` (button 1's shipped job, then
// changed by the test before the page is shown).
template <typename Page>
struct PageOnItsOwn {
  // Tests construct this, change record, then call Make: the job is read before the page exists,
  // so what the test writes into record is what the page first shows. The view is sized and shown
  // first, so the page opens inside a visible parent of fixed size.
  explicit PageOnItsOwn(const QString& model = QStringLiteral("DS-360"), int nLanguage = 1033)
      : fixture(model, nLanguage) {
    // Loads button 1's shipped job, as named by DefaultJobPath(0), for the folder destination into
    // record.
    CCfgObject::GetInstance()->ReadJobFile(fixture.DefaultJobPath(0).toStdString(), kDestFolder, &record);
    view.resize(612, 392);
    view.show();
  }
  Page& Make() {
    // Only the scan settings page takes the OCR flag; if constexpr keeps the other branch from
    // being compiled for that type, so CPageSettingDlg needs no such constructor.
    if constexpr (std::is_same_v<Page, CScanSettingDlg>) {
      page = std::make_unique<Page>(record, bOCRMode, &view);
    } else {
      page = std::make_unique<Page>(record, &view);
    }
    // The tests read record only after hiding the page, and show it again to check that the
    // controls kept their state.
    page->show();
    return *page;
  }
  template <typename Control>
  Control* Get(int id) const {
    // Looks the control up by its dialog id among the page's children.
    return Child<Control>(page.get(), id);
  }

  SettingsFixture fixture;
  // Zeroed first, so fields ReadJobFile leaves alone are 0.
  ButtonCfg record{};
  bool bOCRMode = false;
  QWidget view;
  // Declared after view, so it is destroyed before view: the page leaves its parent's children
  // first, and the view never deletes it a second time.
  std::unique_ptr<Page> page;
};

using ScanPage = PageOnItsOwn<CScanSettingDlg>;
using PagePage = PageOnItsOwn<CPageSettingDlg>;

// The dpi stored with each item, in list order, for comparison with a whole expected list.
QList<int> ItemDpis(QComboBox* list) {
  QList<int> dpis;
  for (int i = 0; i < list->count(); ++i) dpis << list->itemData(i).toInt();
  return dpis;
}

// Whether the configuration library marks the UI text slot as shown; resolutionList offers 1200
// and 2400 dpi only when slots 111 and 112 are shown.
bool Shows(int slot) { return CCfgObject::GetInstance()->m_UIText[slot].nShow != 0; }

// Copies the UTF-16 units and ends them with a terminator, so the field must have room for
// text.size() + 1 units.
void SetField(char16_t* field, const QString& text) {
  std::copy(text.utf16(), text.utf16() + text.size(), field);
  field[text.size()] = u'\0';
}

}  // namespace

class SettingsPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the model, the OCR flag, whether the format is BMP, and the model's highest
  // dpi.
  void resolutionList_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("bOCR");
    QTest::addColumn<bool>("bBmp");
    QTest::addColumn<int>("maxDpi");
    QTest::newRow("DS-360") << "DS-360" << false << false << 600;
    QTest::newRow("FB-1200") << "FB-1200" << false << false << 2400;
    QTest::newRow("FB-1200, BMP") << "FB-1200" << false << true << 2400;
    QTest::newRow("FB-1200, OCR") << "FB-1200" << true << false << 2400;
  }
  void resolutionList() {
    QFETCH(QString, model);
    QFETCH(bool, bOCR);
    QFETCH(bool, bBmp);
    QFETCH(int, maxDpi);
    ScanPage scan(model);
    scan.bOCRMode = bOCR;
    // BMP rows store the caption of text slot 48 as the format; the other rows store JPEG.
    SetField(scan.record.szFileFormat, bBmp ? UiText(48) : QStringLiteral("JPEG"));
    scan.record.nScanResolution = 300;
    CScanSettingDlg& page = scan.Make();
    // 200, 300 and 600 are always offered. 1200 is dropped under OCR. 2400 also needs a model
    // reaching it and a format other than BMP. For example, the FB-1200 BMP row expects 200, 300,
    // 600 and, if slot 111 is shown, 1200.
    QList<int> expected{200, 300, 600};
    if (!bOCR && Shows(111)) expected << 1200;
    if (!bOCR && maxDpi >= 2400 && Shows(112) && !bBmp) expected << 2400;
    QComboBox* list = scan.Get<QComboBox>(1039);
    QCOMPARE(ItemDpis(list), expected);
    // Each item stores the dpi that its caption shows.
    for (int i = 0; i < list->count(); ++i) {
      // Choosing and then hiding makes the page write the item's dpi into record; the caption's
      // leading number must match it, and showing again must keep the selection.
      Choose(list, i);
      page.hide();
      QCOMPARE(scan.record.nScanResolution, expected[i]);
      QCOMPARE(LeadingNumber(list->itemText(i)), expected[i]);
      page.show();
      QCOMPARE(list->currentIndex(), i);
    }
  }

  void ocrModeLowersTheStoredResolution() {
    ScanPage scan(QStringLiteral("FB-1200"));
    scan.bOCRMode = true;
    scan.record.nScanResolution = 2400;
    scan.Make();
    // A stored 2400 under OCR is lowered to 600 as soon as the page is made, in both the record
    // and the selection.
    QCOMPARE(scan.record.nScanResolution, 600);
    QCOMPARE(scan.Get<QComboBox>(1039)->currentData().toInt(), 600);
  }

  void rebuildingForOcrMovesTheSelectionToTheLastItem() {
    ScanPage scan(QStringLiteral("FB-1200"));
    CScanSettingDlg& page = scan.Make();
    QComboBox* list = scan.Get<QComboBox>(1039);
    const int at1200 = list->findData(1200);
    // Skipped instead of failing when the UI item list hides 1200 dpi, since the test needs that
    // item.
    if (at1200 < 0) QSKIP("1200 dpi is not offered by the UI item list");
    Choose(list, at1200);
    scan.bOCRMode = true;
    // Rebuilding under OCR leaves 200, 300 and 600, so the selection moves to the last item.
    // Rebuilding again without OCR keeps 600 and does not go back to 1200.
    page.FillResolutionList();
    QCOMPARE(list->currentData().toInt(), 600);
    scan.bOCRMode = false;
    page.FillResolutionList();
    QCOMPARE(list->currentData().toInt(), 600);
  }

  // Stored indexes no list has select nothing and are written back as -1. A resolution the list
  // lacks, 150 here, selects the first item instead and is written back as 200.
  void storedValuesOutOfRangeSelectNothing() {
    ScanPage scan;
    scan.record.nHoles = 5;
    scan.record.nScanMedia = 7;
    scan.record.nScanSource = 9;
    scan.record.szDenoiseParam = -4;
    scan.record.nScanResolution = 150;
    CScanSettingDlg& page = scan.Make();
    QCOMPARE(scan.Get<QComboBox>(1066)->currentIndex(), -1);
    QCOMPARE(scan.Get<QComboBox>(1036)->currentIndex(), -1);
    QCOMPARE(scan.Get<QComboBox>(1006)->currentIndex(), -1);
    QCOMPARE(scan.Get<QComboBox>(1039)->currentIndex(), 0);
    page.hide();
    QCOMPARE(scan.record.nHoles, -1);
    QCOMPARE(scan.record.nScanMedia, -1);
    QCOMPARE(scan.record.nScanSource, -1);
    QCOMPARE(scan.record.szDenoiseParam, -1);
    QCOMPARE(scan.record.nScanResolution, 200);
  }

  void paperList() {
    ScanPage scan;
    scan.Make();
    QComboBox* list = scan.Get<QComboBox>(1038);
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->itemText(0), QStringLiteral("Auto"));
    QCOMPARE(list->itemText(1), QStringLiteral("A4 (210 x 297mm)"));
    QCOMPARE(list->itemText(5), QStringLiteral("Business card (89 x 51mm)"));
    // For these two argument sets the item text is the bare name with no size in brackets.
    QCOMPARE(PaperItemText(2, QStringLiteral("Odd"), -5, 0, 0, 1, 1), QStringLiteral("Odd"));
    QCOMPARE(PaperItemText(0, QStringLiteral("Auto"), 0, 0, 0, 8.5, 14), QStringLiteral("Auto"));
  }

  void dataSize_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("bDeskew");
    // Each row stores 300 dpi. For letter paper, colour costs three bytes a pixel and grey one.
    // Black and white is estimated like grey, hence 8.03 in both rows.
    QTest::newRow("colour, letter") << 0 << 3 << "24.08MB" << false;
    QTest::newRow("grey, letter") << 1 << 3 << "8.03MB" << false;
    QTest::newRow("black and white, letter") << 2 << 3 << "8.03MB" << false;
    QTest::newRow("colour, first paper") << 0 << 0 << "" << true;
  }
  void dataSize() {
    QFETCH(int, mode);
    QFETCH(int, paper);
    QFETCH(QString, shown);
    QFETCH(bool, bDeskew);
    ScanPage scan;
    scan.record.nScanResolution = 300;
    scan.record.nScanMode = mode;
    scan.record.nScanSize = paper;
    // The record starts with the opposite of the deskew value checked after hiding, so the check
    // proves the page changed it: on for the first paper, off for letter.
    scan.record.bDeskew = bDeskew ? 0 : 1;
    CScanSettingDlg& page = scan.Make();
    // The first paper has no estimate, so the field shows the text of slot 202 instead.
    QCOMPARE(scan.Get<QLineEdit>(1022)->text(), shown.isEmpty() ? UiText(202) : shown);
    page.hide();
    QCOMPARE(scan.record.bDeskew, bDeskew ? 1 : 0);
    // 300 × 8.5 by 300 × 11 is 2550 × 3300 = 8,415,000 pixels. At three bytes each that is
    // 25,245,000 bytes, and divided by 1,048,576 this gives 24.0755, printed as 24.08.
    QCOMPARE(QString::asprintf("%.2f", EstimateDataSize(300, 8.5, 11, 3)), QStringLiteral("24.08"));
  }

  // The estimate's field shows a text too long for it elided, whole as its tooltip, and the
  // record keeps the whole text.
  void dataSizeTextTooLongIsElided_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 1033;
    QTest::newRow("German") << 1031;
    QTest::newRow("Dutch") << 1043;
    QTest::newRow("Japanese") << 1041;
  }
  void dataSizeTextTooLongIsElided() {
    QFETCH(int, language);
    ScanPage scan(QStringLiteral("DS-360"), language);
    scan.record.nScanSize = 0;
    CScanSettingDlg& page = scan.Make();
    auto* edit = scan.Get<QLineEdit>(1022);
    const QString whole = UiText(202);
    QCOMPARE(edit->text(), whole);
    // The property holds what is drawn. It is either the whole text or the text cut to end in an
    // ellipsis that fits inside the field's width, with the tooltip set only in the cut case.
    const QString shown = edit->property("shownText").toString();
    const bool bFits = shown == whole;
    QVERIFY2(bFits || shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY(edit->fontMetrics().horizontalAdvance(shown) < edit->width());
    QCOMPARE(edit->toolTip(), bFits ? QString() : whole);
    page.hide();
    QCOMPARE(FieldText(scan.record.nDataSize), whole);
  }

  void editChecks_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("bKillFocus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("slider");
    QTest::addColumn<bool>("bCode");
    // Stored: brightness 10, contrast 20, threshold 128.
    QTest::newRow("brightness 50") << 0 << false << "50" << 50 << "50" << 150 << false;
    QTest::newRow("brightness empty") << 0 << false << "" << 0 << "" << 100 << false;
    QTest::newRow("brightness 150") << 0 << false << "150" << 10 << "10" << 110 << true;
    QTest::newRow("brightness letter") << 0 << false << "1a" << 10 << "1a" << 110 << true;
    QTest::newRow("brightness letter, leaving") << 0 << true << "1a" << 10 << "10" << 110 << true;
    QTest::newRow("brightness 150, leaving") << 0 << true << "150" << 10 << "10" << 110 << true;
    QTest::newRow("contrast -100") << 1 << false << "-100" << -100 << "-100" << 0 << false;
    QTest::newRow("contrast -101") << 1 << false << "-101" << 20 << "20" << 120 << true;
    QTest::newRow("contrast letter") << 1 << false << "x" << 20 << "20" << 120 << true;
    QTest::newRow("contrast letter, leaving") << 1 << true << "x" << 20 << "x" << 120 << true;
    QTest::newRow("threshold 255") << 2 << false << "255" << 255 << "255" << 255 << false;
    QTest::newRow("threshold 300") << 2 << false << "300" << 128 << "128" << 128 << false;
    QTest::newRow("threshold -5") << 2 << false << "-5" << 128 << "128" << 128 << false;
    QTest::newRow("threshold letter") << 2 << false << "q" << 128 << "128" << 128 << true;
    QTest::newRow("threshold letter, leaving") << 2 << true << "q" << 128 << "q" << 128 << true;
    QTest::newRow("threshold 5-3") << 2 << false << "5-3" << 5 << "5-3" << 5 << false;
  }
  void editChecks() {
    QFETCH(int, edit);
    QFETCH(bool, bKillFocus);
    QFETCH(QString, text);
    QFETCH(int, member);
    QFETCH(QString, shown);
    QFETCH(int, slider);
    QFETCH(bool, bCode);
    ScanPage scan;
    scan.record.nBrightness = 10;
    scan.record.nContrast = 20;
    scan.record.nThreshold = 128;
    // Integer division maps edits 0 and 1 to scan mode 0 and edit 2 to scan mode 2.
    scan.record.nScanMode = edit / 2 * 2;  // the threshold row is enabled in black and white only
    CScanSettingDlg& page = scan.Make();
    QList<int> codes;
    // Collects the reported codes instead of letting the page show them.
    page.m_reportStatus = [&codes](int code, QWidget*) { codes << code; };
    QLineEdit* field = scan.Get<QLineEdit>(1019 + edit);
    // In the leaving rows the text is set with the field's signals blocked, so only the check run
    // by LeaveEdit sees it. That is why the letter rows show different text with and without
    // leaving.
    if (bKillFocus) {
      const QSignalBlocker quiet(field);
      field->setText(text);
    } else {
      field->setText(text);
    }
    if (bKillFocus) LeaveEdit(field);
    // Read after the checks have run, so each member shows whether the text was taken or the
    // earlier value kept.
    const int members[] = {page.m_nBrightness, page.m_nContrast, page.m_nThreshold};
    QCOMPARE(members[edit], member);
    QCOMPARE(field->text(), shown);
    QCOMPARE(scan.Get<QSlider>(1040 + edit)->value(), slider);
    QCOMPARE(codes, bCode ? QList<int>{kStatusNotAccepted} : QList<int>{});
  }

  void sliderRewritesTheEdit() {
    ScanPage scan;
    scan.Make();
    scan.Get<QSlider>(1040)->setValue(30);
    // Slider position 30 minus the offset of 100 gives a brightness of -70, which the hide then
    // stores.
    QCOMPARE(scan.Get<QLineEdit>(1019)->text(), QStringLiteral("-70"));
    scan.page->hide();
    QCOMPARE(scan.record.nBrightness, -70);
  }

  // Every listed flag starts set in colour mode. Choosing item 2 of the mode list, black and
  // white, clears them all, and going back to colour does not set them again; the record keeps 0.
  void blackAndWhiteClearsWhatItCannotUse() {
    ScanPage scan;
    scan.record.nScanMode = 0;
    for (int32_t* flag : {&scan.record.bColorRestoration, &scan.record.bUnsharpMask, &scan.record.bDustRemovavl,
                          &scan.record.bAutoLevel, &scan.record.bBackgroundColorSmoothing, &scan.record.bDescreen}) {
      *flag = 1;
    }
    scan.Make();
    const int cleared[] = {1051, 1053, 1054, 1079, 1057, 1052};
    for (int id : cleared) QVERIFY(scan.Get<QCheckBox>(id)->isChecked());
    QVERIFY(!scan.Get<QCheckBox>(1055)->isEnabled());
    Choose(scan.Get<QComboBox>(1037), 2);
    for (int id : cleared) QVERIFY2(!scan.Get<QCheckBox>(id)->isChecked(), qPrintable(QString::number(id)));
    // Black and white also disables button 1000, list 1036 and slider 1040, and enables check 1055
    // and slider 1042.
    QVERIFY(!scan.Get<QPushButton>(1000)->isEnabled());
    QVERIFY(!scan.Get<QComboBox>(1036)->isEnabled());
    QVERIFY(scan.Get<QCheckBox>(1055)->isEnabled());
    QVERIFY(!scan.Get<QSlider>(1040)->isEnabled());
    QVERIFY(scan.Get<QSlider>(1042)->isEnabled());
    Choose(scan.Get<QComboBox>(1037), 0);
    for (int id : cleared) QVERIFY(!scan.Get<QCheckBox>(id)->isChecked());
    scan.page->hide();
    QCOMPARE(scan.record.bColorRestoration, 0);
    QCOMPARE(scan.record.bDescreen, 0);
  }

  void levelChecksEnableTheirLevels() {
    ScanPage scan;
    scan.record.nScanMode = 0;
    scan.record.bUnsharpMask = 0;
    scan.record.bEdgeCorrection = 0;
    scan.Make();
    // With unsharp mask and edge correction off, their level list and the edge dialog's button
    // start disabled; clicking the two checks enables both.
    QVERIFY(!scan.Get<QComboBox>(1065)->isEnabled());
    QVERIFY(!scan.Get<QPushButton>(1003)->isEnabled());
    scan.Get<QCheckBox>(1053)->click();
    scan.Get<QCheckBox>(1059)->click();
    QVERIFY(scan.Get<QComboBox>(1065)->isEnabled());
    QVERIFY(scan.Get<QPushButton>(1003)->isEnabled());
  }

  // The scanner goes away while the edge dialog is open: it closes and stores nothing.
  void closingSubDialogsEndsThemLikeCancel() {
    ScanPage scan;
    scan.record.nFiledAreaUp = 3;
    scan.record.bEdgeCorrection = 1;
    CScanSettingDlg& page = scan.Make();
    bool bClosed = false;
    // The edge dialog's button starts the dialog within click(), so this timer fires in the event
    // loop running meanwhile. The check of bClosed right after the click depends on that.
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY_WITH_TIMEOUT(page.m_pEdgeCrt != nullptr && page.m_pEdgeCrt->isVisible(), kWaitMs);
      // An edit typed into the dialog must not reach the record when CloseSubDialogs ends it, so
      // nFiledAreaUp stays 3.
      Child<QLineEdit>(page.m_pEdgeCrt, 1019)->setText(QStringLiteral("9"));
      page.CloseSubDialogs();
      bClosed = true;
    });
    scan.Get<QPushButton>(1003)->click();
    QVERIFY(bClosed);
    QVERIFY(page.m_pEdgeCrt == nullptr);
    QCOMPARE(scan.record.nFiledAreaUp, 3);
  }

  void pageRowsByScannerType_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("bRows");
    QTest::newRow("DS-360, type 1") << "DS-360" << true;
    QTest::newRow("FB-1200, type 0") << "FB-1200" << false;
  }
  void pageRowsByScannerType() {
    QFETCH(QString, model);
    QFETCH(bool, bRows);
    PagePage pages(model);
    pages.record.nTwoMerge = 2;
    pages.record.bBlankPageSen = 1;
    pages.record.nBlankPageSen = 3;
    pages.record.bDetection = 1;
    CPageSettingDlg& page = pages.Make();
    // These nine controls form the rows the DS-360 shows and the FB-1200 hides.
    for (int id : {1011, 1037, 1042, 1040, 1013, 1014, 1015, 1043, 1016}) {
      QVERIFY2(pages.Get<QWidget>(id)->isVisible() == bRows, qPrintable(QString::number(id)));
    }
    // Without those rows the controls below move up by 32 pixels: 136 becomes 104, 168 becomes 136
    // and 193 becomes 161.
    QCOMPARE(pages.Get<QCheckBox>(1041)->y(), bRows ? 136 : 104);
    QCOMPARE(pages.Get<QCheckBox>(1042)->y(), bRows ? 168 : 136);
    QCOMPARE(pages.Get<QLabel>(1013)->y(), bRows ? 193 : 161);
    if (bRows) QCOMPARE(pages.Get<QComboBox>(1037)->currentText(), UiText(163));
    page.hide();
    // Hidden rows write fixed values in place of the stored ones: merge 0, blank-page detection
    // off, sensitivity 2 and detection 0.
    QCOMPARE(pages.record.nTwoMerge, bRows ? 2 : 0);
    QCOMPARE(pages.record.bBlankPageSen, bRows ? 1 : 0);
    QCOMPARE(pages.record.nBlankPageSen, bRows ? 3 : 2);
    QCOMPARE(pages.record.bDetection, bRows ? 1 : 0);
  }

  void blankPageSensitivity_data() {
    QTest::addColumn<int>("bStored");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("bEnabled");
    // With the check off the slider is disabled and shows 2 whatever is stored. With it on, stored
    // values are clamped to 1 to 3, so 7 shows 3 and -2 shows 1.
    QTest::newRow("off keeps 2") << 0 << 3 << 2 << false;
    QTest::newRow("on, 1") << 1 << 1 << 1 << true;
    QTest::newRow("on, above the range") << 1 << 7 << 3 << true;
    QTest::newRow("on, below the range") << 1 << -2 << 1 << true;
  }
  void blankPageSensitivity() {
    QFETCH(int, bStored);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(bool, bEnabled);
    PagePage pages;
    pages.record.bBlankPageSen = bStored;
    pages.record.nBlankPageSen = stored;
    CPageSettingDlg& page = pages.Make();
    QSlider* slider = pages.Get<QSlider>(1040);
    QCOMPARE(slider->value(), shown);
    QCOMPARE(slider->isEnabled(), bEnabled);
    QCOMPARE(pages.Get<QLabel>(1014)->isEnabled(), bEnabled);
    page.hide();
    // Hiding writes the shown position, clamped or defaulted, back to the record.
    QCOMPARE(pages.record.nBlankPageSen, shown);
    page.show();
    // Checking keeps the position, unchecking sets 2.
    pages.Get<QCheckBox>(1042)->click();
    QCOMPARE(slider->isEnabled(), !bEnabled);
    // A row that started enabled is now unchecked and so reads 2. A row that started disabled read
    // 2 already and keeps it once checked.
    QCOMPARE(slider->value(), bEnabled ? 2 : shown);
  }

  // Each caption keeps its column's 100 pixels when its text fits them, else takes the room up
  // to its list; the lists stand where their rows put them.
  void pageCaptionsKeepTheirColumn_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 1033;
    QTest::newRow("German") << 1031;
    QTest::newRow("Polish") << 1045;
    QTest::newRow("Chinese") << 2052;
  }
  void pageCaptionsKeepTheirColumn() {
    QFETCH(int, language);
    PagePage pages(QStringLiteral("DS-360"), language);
    pages.Make();
    const struct {
      int label, list, slot, y;
    } rows[] = {{1002, 1006, 156, 40}, {1007, 1036, 165, 72}, {1011, 1037, 168, 104}};
    for (const auto& row : rows) {
      auto* label = pages.Get<QLabel>(row.label);
      const QString caption = UiText(row.slot);
      const bool bFits = label->fontMetrics().elidedText(caption, Qt::ElideRight, 100) == caption;
      // Each list stands at x 228 with width 340 on its row. A caption too wide for 100 pixels
      // grows to 194 and so ends at 224, four pixels short of the list.
      QCOMPARE(pages.Get<QComboBox>(row.list)->geometry(), QRect(228, row.y, 340, 24));
      QCOMPARE(label->geometry(), QRect(30, row.y, bFits ? 100 : 194, 24));
      // Captions narrower than 194 pixels must appear whole; wider ones may be cut.
      if (label->fontMetrics().horizontalAdvance(caption) < 194) QCOMPARE(label->text(), caption);
    }
  }

  // The blank-page box's caption stays clear of the slider, fits the box's height (on one line
  // where it fits on one) and, where it had to be elided, is whole in the tooltip.
  void blankPageCaptionFits_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("bOneLine");
    QTest::newRow("English") << 1033 << false;
    QTest::newRow("French") << 1036 << false;
    QTest::newRow("Chinese") << 2052 << true;
    QTest::newRow("Korean") << 1042 << true;
  }
  void blankPageCaptionFits() {
    QFETCH(int, language);
    QFETCH(bool, bOneLine);
    PagePage pages(QStringLiteral("DS-360"), language);
    pages.Make();
    auto* box = pages.Get<QCheckBox>(1042);
    // Carriage returns are dropped before splitting on line feeds, so CRLF and LF line ends give
    // the same count.
    const QStringList lines = box->text().remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), bOneLine ? 1 : 2);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The style's contents rectangle gives where the text starts inside the box, so its right edge
    // is box x + text x + widest line.
    const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, box->fontMetrics().horizontalAdvance(line));
    QVERIFY(box->x() + text.x() + widest < pages.Get<QSlider>(1040)->x());
    QVERIFY(static_cast<int>(lines.size()) * box->fontMetrics().lineSpacing() <= box->height());
    const bool bElided = box->text().contains(QChar(0x2026));
    // The tooltip is slot 170's whole text, without carriage returns, only when the caption holds
    // an ellipsis; otherwise it is empty.
    QCOMPARE(box->toolTip(), bElided ? UiText(170).remove(QLatin1Char('\r')) : QString());
  }

  void pageListsOutOfRangeSelectNothing() {
    PagePage pages;
    // Rotation 9, mirror -1 and merge 4 all lie outside their lists, so each is written back as -1
    // after hiding.
    pages.record.nRotation = 9;
    pages.record.nMirror = -1;
    pages.record.nTwoMerge = 4;
    CPageSettingDlg& page = pages.Make();
    QCOMPARE(pages.Get<QComboBox>(1006)->currentIndex(), -1);
    page.hide();
    QCOMPARE(pages.record.nRotation, -1);
    QCOMPARE(pages.record.nMirror, -1);
    QCOMPARE(pages.record.nTwoMerge, -1);
  }
};

// QTEST_MAIN builds main, and the moc include supplies the meta-object code for the Q_OBJECT class
// defined in this file.
QTEST_MAIN(SettingsPagesTest)
#include "tst_settings_pages.moc"
