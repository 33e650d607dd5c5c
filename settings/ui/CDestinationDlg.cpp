/*
 * Shows and edits the destination part of a button job: a printer or application row chosen by
 * destination, then the save folder, a file-name example, format, compression and level, OCR and
 * its language, continuous scanning and the after-scan options. LoadFromRecord fills texts and
 * lists, selects the stored values and then applies the format and OCR rules. SaveToRecord copies
 * the controls back, while the OCR handlers and the BMP rule write some fields at once. Every live
 * page is listed, so CloseAllSubDialogs can post a close to any file-name or picker dialog a page
 * has open.
 */
#include "CDestinationDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <vector>

#include "CFileNameSetDlg.h"
#include "CFormatCaptions.h"
#include "COcrLanguages.h"
#include "ElidingComboBox.h"
#include "CSelectXDlg.h"
#include "Fenrowe.h"
#include "MessageBox.h"
#include "PrinterOptionsDialog.h"
#include "SettingsGrid.h"
#include "SettingsText.h"
#include "StringListFile.h"
#include "widgets/UiEnv.h"
#include "UserCfgFiles.h"
#include "UserDirs.h"
#include "WindowMessages.h"
#include "ZvScan_HLDHelper.h"

// The caption of the format chosen last on any page, empty when no format is chosen; each call of
// OnCbnSelchangeFileFormat rewrites it.
std::u16string g_strCurFileFormat;

namespace {

// Two wordings of the same delete-backup option, one for printing and one for mail;
// LayoutOptionBoxes picks one by destination.
constexpr int kSlotDeleteAfterPrint = 92;
constexpr int kSlotDeleteAfterMail = 255;


// The caption slot of the select entry that ends each icon combo.
constexpr int kSlotSelectEntry = 43;
// The compression level slider's range; a stored level is clamped into it when loaded.
constexpr int kLevelMin = 25;
constexpr int kLevelMax = 100;
// The highest scan resolution kept for BMP output; OnCbnSelchangeFileFormat lowers a higher one in
// the record and shows a notice.
constexpr int kMaxBmpResolution = 1200;
// The rows: captions 160 wide (the first row's 120), a row every 33 pixels, a check box every 27.
constexpr int kLabelWidth = 160;
constexpr int kFirstLabelWidth = 120;
constexpr int kRowHeight = 24;
constexpr int kRowStep = 33;
constexpr int kCheckStep = 27;
// Marks the select entry of the two icon combos, whatever its caption.
constexpr int kSelectEntryRole = Qt::UserRole + 1;

// Each constructed page adds itself here and its destructor removes it. A function-local static,
// so the list exists before the first page registers.
std::vector<CDestinationDlg*>& Pages() {
  static std::vector<CDestinationDlg*> pages;
  return pages;
}

// Written only when a log callback is installed; otherwise the line is dropped.
void Log(const char* line) {
  if (LogCallback log = UiLog()) log(LOG_WARN, "%s", line);
}

// Printer helper lines keep the level the helper gives them.
void PrinterLog(int level, const std::string& line) {
  if (LogCallback log = UiLog()) log(level, "%s", line.c_str());
}

// An empty folder stays empty, and LoadSavePathList then leaves it out of the list; otherwise a
// slash is appended, so Docs becomes Docs/.
QString WithSlash(const std::string& folder) {
  return folder.empty() ? QString() : QString::fromStdString(folder) + QLatin1Char('/');
}

// The formats a destination offers, by caption slot.
std::vector<int> FormatSlots(int nDestination) {
  // Email offers 3 formats, PDF 2, OCR 5 and every other destination 7. The order fixes the item
  // indexes, so the OCR fallback index 2 in LoadFileFormatList is the text format.
  switch (nDestination) {
    case kDestEmail: return {kSlotFormatJpg, kSlotFormatPdf, kSlotFormatMultiPdf};
    case kDestPdf: return {kSlotFormatPdf, kSlotFormatMultiPdf};
    case kDestOcr: return {kSlotFormatRtf, kSlotFormatXlsx, kSlotFormatTxt, kSlotFormatPdf, kSlotFormatMultiPdf};
    default:
      return {kSlotFormatJpg,       kSlotFormatBmp, kSlotFormatPng,     kSlotFormatTiff,
              kSlotFormatMultiTiff, kSlotFormatPdf, kSlotFormatMultiPdf};
  }
}

// Loads the entries of the list file of type nType; an entry too long for a job field is logged
// and skipped.
QStringList ListEntries(int nType) {
  std::vector<std::u16string> entries;
  const std::string path = GetMyCfgFilePathByType(nType, 0);
  LoadListFromXml(entries, path.c_str());
  QStringList rows;
  for (const std::u16string& entry : entries) {
    const QString text = QString::fromStdU16String(entry);
    // A job stores its folder or program in a fixed field: one that does not fit whole would be
    // stored cut, naming another folder, so it is not offered here (the list file keeps it).
    if (FitsField(text))
      rows << text;
    else
      Log("CDestinationDlg: a saved entry longer than a job field is not listed.");
  }
  return rows;
}

// MatchStartsWith without MatchCaseSensitive ignores case, so "pdf" finds "PDF ..."; the first
// match wins, and -1 means none.
int FindPrefix(const QComboBox& combo, const QString& text) { return combo.findText(text, Qt::MatchStartsWith); }

// A check box at its place, at least as wide as its caption needs: longer captions (German)
// would be cut at the widths the layout gives.
void PlaceCheckBox(QCheckBox* box, int x, int y, int width) {
  // The height is fixed at 18 pixels; only the width grows with the caption.
  box->setGeometry(x, y, std::max(width, box->sizeHint().width()), 18);
}

}  // namespace

// The printer helper's error callback reads m_showPrinterError when an error comes, so replacing
// that hook after construction also redirects printer errors.
CDestinationDlg::CDestinationDlg(ButtonCfg& record, ZvScan_HLDHelper& hld, COcrLanguages& ocr, QWidget* parent)
    : CSettingPage(record, parent),
      m_hld(hld),
      m_ocr(ocr),
      m_printer(PrinterLog, [this](const QString& text, const QString& caption) {
        if (m_showPrinterError) m_showPrinterError(this, text, caption);
      }) {
  // Every use checks these hooks for emptiness first, so an empty hook silences that dialog or
  // skips the options dialog.
  m_runPrinterOptions = RunPrinterOptionsDialog;
  m_showPrinterError = [](QWidget* owner, const QString& text, const QString& caption) {
    ShowMessageBox(owner, text, caption, MB_OK);
  };
  m_showNotice = [](QWidget* owner, const QString& text, const QString& caption) {
    ShowMessageBox(owner, text, caption, MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  };
  m_grpSettings = new QGroupBox(QStringLiteral("Settings"), this);
  m_lblApplication = new QLabel(QStringLiteral("E-mail Client:"), this);
  m_cmbApplication = new ElidingComboBox(Qt::ElideMiddle, this);
  m_lblPrinter = new QLabel(QStringLiteral("Print1"), this);
  m_cmbPrinter = new ElidingComboBox(Qt::ElideRight, this);
  m_btnPrinterProperties = new QPushButton(QStringLiteral("Properly"), this);
  m_lblSaveIn = new QLabel(QStringLiteral("Save In:"), this);
  m_cmbSaveIn = new ElidingComboBox(Qt::ElideMiddle, this);
  m_lblFileName = new QLabel(QStringLiteral("File Name:"), this);
  m_edtFileName = new QLineEdit(this);
  // Display only: it shows the example UpdateFileNameExample builds, and the name is changed
  // through the file-name dialog.
  m_edtFileName->setReadOnly(true);
  m_edtFileName->setEnabled(false);
  m_btnFileName = new QPushButton(QStringLiteral("Button2"), this);
  m_lblFormat = new QLabel(QStringLiteral("File Format:"), this);
  m_cmbFormat = new QComboBox(this);
  m_lblCompression = new QLabel(QStringLiteral("Compression Option:"), this);
  m_cmbCompression = new QComboBox(this);
  m_lblLevel = new QLabel(QStringLiteral("Compression Level:"), this);
  m_sldLevel = new QSlider(Qt::Horizontal, this);
  m_sldLevel->setRange(kLevelMin, kLevelMax);
  m_lblLow = new QLabel(QStringLiteral("Low"), this);
  m_lblMedium = new QLabel(QStringLiteral("Medium"), this);
  m_lblHigh = new QLabel(QStringLiteral("High"), this);
  m_lblMedium->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  m_lblLow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_chkOCR = new QCheckBox(QStringLiteral("OCR(Text Searchable)"), this);
  m_lblLanguage = new QLabel(QStringLiteral("OCR Language"), this);
  m_cmbLanguage = new QComboBox(this);
  m_chkContinuous = new QCheckBox(QStringLiteral("Continuous Scanning"), this);
  m_chkOpenFile = new QCheckBox(QStringLiteral("Open file after scanning"), this);
  m_chkOpenFolder = new QCheckBox(QStringLiteral("Open image folder after scanning"), this);
  m_chkDeleteBackup = new QCheckBox(QStringLiteral("Delete Backup File of Scanned Image1"), this);
  for (QComboBox* combo : {m_cmbApplication, m_cmbSaveIn}) combo->setIconSize(QSize(16, 16));
  // Only children that exist now are filtered, by eventFilter below; a widget created later is
  // not.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  connect(m_btnPrinterProperties, &QPushButton::clicked, this, &CDestinationDlg::OnBnClickedPrinterProperties);
  connect(m_chkOCR, &QCheckBox::clicked, this, &CDestinationDlg::OnBnClickedOCR);
  connect(m_btnFileName, &QPushButton::clicked, this, &CDestinationDlg::OnBnClickedFileName);
  connect(m_cmbFormat, &QComboBox::activated, this, &CDestinationDlg::OnCbnSelchangeFileFormat);
  connect(m_cmbCompression, &QComboBox::activated, this, &CDestinationDlg::OnCbnSelchangeCompression);
  connect(m_cmbSaveIn, &QComboBox::activated, this, &CDestinationDlg::OnCbnSelchangeSaveIn);
  connect(m_cmbApplication, &QComboBox::activated, this, &CDestinationDlg::OnCbnSelchangeApplication);
  Pages().push_back(this);
}

// Removes only this page, so CloseAllSubDialogs never reaches a destroyed page.
CDestinationDlg::~CDestinationDlg() { std::erase(Pages(), this); }

// The order matters: texts and lists must exist before LoadLastSetting selects the stored values
// in them, and UpdateOCRState then applies the format and OCR rules to those selections.
void CDestinationDlg::LoadFromRecord() {
  LoadUIText();
  LoadLastSetting();
  UpdateOCRState();
}

void CDestinationDlg::SaveToRecord() { SaveLastSetting(); }

int CDestinationDlg::Destination() const {
  // A stored destination outside 0 to kDestinationCount - 1 is treated as the folder destination.
  return m_cfg.m_nScanTo >= 0 && m_cfg.m_nScanTo < kDestinationCount ? m_cfg.m_nScanTo : kDestFolder;
}

void CDestinationDlg::LoadUIText() {
  m_grpSettings->setTitle(UiText(41));
  m_lblApplication->setText(UiText(91));
  m_lblPrinter->setText(UiText(94));
  // Emptied here and refilled by the printer helper at the end of this method.
  m_cmbPrinter->clear();
  m_btnPrinterProperties->setText(UiText(95));
  // Both folder strings must be set before LoadSavePathList lists them.
  m_strMyDocuments = WithSlash(user_dirs::DocumentsFolder());
  m_strMyPictures = WithSlash(user_dirs::PicturesFolder());
  m_lblSaveIn->setText(UiText(42));
  LoadAppList();
  LoadSavePathList();
  m_lblFileName->setText(UiText(44));
  m_edtFileName->setText(UiText(45));
  m_btnFileName->setText(UiText(43));
  m_lblFormat->setText(UiText(46));
  LoadFileFormatList(true);
  m_lblCompression->setText(UiText(57));
  m_cmbCompression->clear();
  for (int slot : {kSlotCompressionNone, kSlotCompressionLzw, kSlotCompressionJpeg})
    m_cmbCompression->addItem(UiText(slot), slot);
  m_lblLevel->setText(UiText(61));
  m_lblLow->setText(UiText(62));
  m_lblMedium->setText(UiText(63));
  m_lblHigh->setText(UiText(64));
  m_chkOCR->setText(UiText(65));
  m_lblLanguage->setText(UiText(66));
  // Fills the language list only on the first call, so a reload keeps the list and its selection.
  FillOCRLanguages();
  m_chkContinuous->setText(UiText(70));
  m_chkOpenFile->setText(UiText(71));
  m_chkOpenFolder->setText(UiText(72));
  // The print wording; LayoutOptionBoxes switches to the mail wording for the email destination.
  m_chkDeleteBackup->setText(UiText(kSlotDeleteAfterPrint));
  m_printer.FillPrinterCombo(m_cmbPrinter);
  // The check boxes' widths follow the captions just set.
  LayoutControls();
}

void CDestinationDlg::LoadSavePathList() {
  QStringList rows;
  for (const QString& fixed : {m_strMyPictures, m_strMyDocuments}) {
    if (!fixed.isEmpty()) rows << fixed;
  }
  // Pictures comes before Documents, then the saved entries, then the select entry; AfterPicker
  // counts these fixed rows.
  FillComboBoxEx(*m_cmbSaveIn, rows + ListEntries(CFG_FILE_PATH_LIST), true);
}

void CDestinationDlg::LoadAppList() { FillComboBoxEx(*m_cmbApplication, ListEntries(CFG_FILE_APP_LIST), false); }

// Every row is listed with the desktop's icon for its path, or a generic one where there is
// none (a folder or program that is gone), then the select entry.
void CDestinationDlg::FillComboBoxEx(QComboBox& combo, const QStringList& rows, bool bFolders) {
  combo.clear();
  QFileIconProvider provider;
  const QIcon generic = provider.icon(bFolders ? QFileIconProvider::Folder : QFileIconProvider::File);
  for (const QString& row : rows) {
    const QFileInfo info(row);
    // A path that does not exist, or one the provider gives no icon for, gets the generic folder
    // or file icon.
    QIcon icon = info.exists() ? provider.icon(info) : QIcon();
    combo.addItem(icon.isNull() ? generic : icon, row);
  }
  combo.addItem(UiText(kSlotSelectEntry));
  // The select entry is marked by data, not by caption, so SelectRow and SelectedRowText skip it
  // even when a saved entry has the same text.
  combo.setItemData(combo.count() - 1, true, kSelectEntryRole);
}

void CDestinationDlg::FillOCRLanguages() {
  // A failing count call leaves the list empty.
  if (m_cmbLanguage->count() != 0) return;
  int count = 0;
  if (m_ocr.GetLanguageCount(&count) != 0) count = 0;
  for (int i = 0; i < count; ++i) {
    // The buffer is zeroed before each name is fetched.
    char16_t name[OCR_LANGUAGE_NAME_CHARS] = {};
    m_ocr.GetLanguageName(i, name);
    m_cmbLanguage->addItem(QString::fromStdU16String(BufferText(name, OCR_LANGUAGE_NAME_CHARS)));
  }
}

void CDestinationDlg::LoadFileFormatList(bool bFromRecord) {
  // The caption stored in the record at load time, or otherwise the caption chosen now.
  const QString wanted = bFromRecord ? FieldText(m_cfg.szFileFormat) : m_cmbFormat->currentText();
  const int nDestination = Destination();
  m_cmbFormat->clear();
  for (int slot : FormatSlots(nDestination)) m_cmbFormat->addItem(UiText(slot), slot);
  int found = -1;
  if (bFromRecord) {
    // As the output step reads it: the format named in any language.
    const int slot = m_captions.Match(wanted.toStdU16String(),
                                      {kSlotFormatPdf, kSlotFormatMultiPdf, kSlotFormatJpg, kSlotFormatBmp,
                                       kSlotFormatPng, kSlotFormatTiff, kSlotFormatMultiTiff, kSlotFormatXlsx,
                                       kSlotFormatRtf, kSlotFormatTxt});
    // Also sets m_storedFormat, which SaveLastSetting uses through StoredOrShown.
    found = FindCaption(*m_cmbFormat, wanted, slot, m_storedFormat);
  } else {
    found = FindPrefix(*m_cmbFormat, wanted);
  }
  if (found < 0) {
    Log("CDestinationDlg::LoadLastSetting FileFormat: Not found lastseting config.");
    // For example, an OCR job whose stored format is JPG finds no match among the OCR formats and
    // lands on index 2, the text format; other destinations land on the first item.
    found = nDestination == kDestOcr ? 2 : 0;
  }
  m_cmbFormat->setCurrentIndex(found);
  // LoadLastSetting, which runs after this, sets the OCR and open-file boxes from the record
  // again.
  const bool bOcrOffered = nDestination == kDestPdf || nDestination == kDestOcr;
  m_chkOCR->setEnabled(bOcrOffered);
  m_chkOCR->setChecked(bOcrOffered && m_cfg.bOCRText != 0);
  m_chkOpenFile->setEnabled(true);
  if (bOcrOffered) m_chkOpenFile->setChecked(true);
  if (nDestination == kDestApplication) m_chkOpenFile->setChecked(false);
  LayoutControls();
}

void CDestinationDlg::LayoutControls() {
  const int nDestination = Destination();
  // The group box's height follows the page's height.
  m_grpSettings->setGeometry(15, 12, 582, height() - 16);
  SettingsGrid grid(SettingsGrid::PageColumns(kLabelWidth), kRowHeight, kRowStep, 42);
  const bool bPrinterRow = nDestination == kDestPrint;
  const bool bApplicationRow = nDestination == kDestApplication;
  for (QWidget* control : {static_cast<QWidget*>(m_lblPrinter), static_cast<QWidget*>(m_cmbPrinter),
                           static_cast<QWidget*>(m_btnPrinterProperties)}) {
    control->setVisible(bPrinterRow);
  }
  m_lblApplication->setVisible(bApplicationRow);
  m_cmbApplication->setVisible(bApplicationRow);
  // Only the printer and application destinations have a first row; the others start with Save In.
  if (bPrinterRow) {
    m_lblPrinter->setGeometry(grid.Label(kFirstLabelWidth));
    m_cmbPrinter->setGeometry(grid.Field(226));
    m_btnPrinterProperties->setGeometry(459, grid.Y() - 2, 108, kRowHeight);
    grid.Next();
  } else if (bApplicationRow) {
    m_lblApplication->setGeometry(grid.Label(kFirstLabelWidth));
    m_cmbApplication->setGeometry(grid.Field());
    grid.Next();
  }
  // The hidden combo is reset to its first row, so SaveLastSetting stores that row, or an empty
  // text when only the select entry is listed.
  if (!bApplicationRow) m_cmbApplication->setCurrentIndex(0);
  grid.Row(m_lblSaveIn, m_cmbSaveIn);
  m_lblFileName->setGeometry(grid.Label());
  m_edtFileName->setGeometry(grid.Field().x(), grid.Y() + 1, 230, 20);
  m_btnFileName->setGeometry(468, grid.Y(), 100, 22);
  grid.Next();
  grid.Row(m_lblFormat, m_cmbFormat);
  grid.Row(m_lblCompression, m_cmbCompression);
  m_lblLevel->setGeometry(grid.Label());
  m_sldLevel->setGeometry(grid.Slider());
  grid.Next(25);
  // High takes the left third and Low the right, the reverse of the slider's 25-to-100 direction.
  m_lblHigh->setGeometry(grid.FieldThird(0));
  m_lblMedium->setGeometry(grid.FieldThird(1));
  m_lblLow->setGeometry(grid.FieldThird(2));
  grid.Next();
  // paintEvent draws the separator line at this height.
  m_nSeparatorY = grid.Y();
  grid.Next(18);
  PlaceCheckBox(m_chkOCR, 30, grid.Y(), 200);
  m_lblLanguage->setGeometry(306, grid.Y(), 160, kRowHeight);
  m_cmbLanguage->setGeometry(408, grid.Y(), 160, kRowHeight);
  grid.Next(kCheckStep);
  PlaceCheckBox(m_chkContinuous, 30, grid.Y(), 200);
  grid.Next(kCheckStep);
  LayoutOptionBoxes(nDestination, grid.Y());
  // Repaints, so the separator follows a changed height.
  update();
}

// The last check boxes, by destination; those a destination has not are hidden and unchecked.
void CDestinationDlg::LayoutOptionBoxes(int nDestination, int y) {
  std::vector<QCheckBox*> placed;
  if (nDestination == kDestFolder) {
    PlaceCheckBox(m_chkOpenFile, 30, y, 200);
    PlaceCheckBox(m_chkOpenFolder, 30, y + kCheckStep, 300);
    placed = {m_chkOpenFile, m_chkOpenFolder};
  } else if (nDestination == kDestEmail || nDestination == kDestPrint) {
    // The same setting asks after sending or after printing, as the destination does.
    m_chkDeleteBackup->setText(UiText(nDestination == kDestEmail ? kSlotDeleteAfterMail : kSlotDeleteAfterPrint));
    PlaceCheckBox(m_chkDeleteBackup, 30, y, 300);
    placed = {m_chkDeleteBackup};
  } else if (nDestination != kDestApplication) {
    PlaceCheckBox(m_chkOpenFile, 30, y, 200);
    placed = {m_chkOpenFile};
  }
  for (QCheckBox* box : {m_chkOpenFile, m_chkOpenFolder, m_chkDeleteBackup}) {
    const bool bPlaced = std::find(placed.begin(), placed.end(), box) != placed.end();
    box->setVisible(bPlaced);
    // LoadLastSetting, which runs after the layout, sets these boxes from the record again.
    if (!bPlaced) box->setChecked(false);
  }
}

// A one-pixel black separator from x 30 to 586, drawn over the base page's painting.
void CDestinationDlg::paintEvent(QPaintEvent* event) {
  CSettingPage::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(30, m_nSeparatorY, 586, m_nSeparatorY);
}

// An exact, case-sensitive match that skips the select entry. When nothing matches, `what` is
// logged and row 0 is chosen, or no row in an empty combo. setCurrentIndex does not emit
// activated, so landing on the select entry does not open the picker.
void CDestinationDlg::SelectRow(QComboBox& combo, const QString& text, const char* what) {
  for (int row = 0; row < combo.count(); ++row) {
    if (!combo.itemData(row, kSelectEntryRole).toBool() && combo.itemText(row) == text) {
      combo.setCurrentIndex(row);
      return;
    }
  }
  Log(what);
  combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
}

// A case-insensitive prefix match; when nothing matches, `what` is logged and row 0 is chosen, or
// no row in an empty combo.
void CDestinationDlg::SelectPrefix(QComboBox& combo, const QString& text, const char* what) {
  const int found = FindPrefix(combo, text);
  if (found >= 0) {
    combo.setCurrentIndex(found);
    return;
  }
  Log(what);
  combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
}

void CDestinationDlg::LoadLastSetting() {
  SelectRow(*m_cmbApplication, FieldText(m_cfg.szApplication),
            "CDestinationDlg::LoadLastSetting m_szApplication: Not found lastseting config.");
  SelectRow(*m_cmbSaveIn, FieldText(m_cfg.szSaveFolder),
            "CDestinationDlg::LoadLastSetting SaveIn: Not found lastseting config.");
  SelectPrefix(*m_cmbPrinter, FieldText(m_cfg.szPrinterName),
               "CDestinationDlg::LoadLastSetting Print1: Not found lastseting config.");
  // Builds the example from the record's template and serial.
  UpdateFileNameExample();
  const QString compression = FieldText(m_cfg.szCompressionOption);
  // Matches the stored compression caption in any language, as with the format.
  const int slot = m_captions.Match(compression.toStdU16String(),
                                    {kSlotCompressionNone, kSlotCompressionJpeg, kSlotCompressionLzw});
  const int found = FindCaption(*m_cmbCompression, compression, slot, m_storedCompression);
  if (found < 0) Log("CDestinationDlg::LoadLastSetting CompressionOption: Not found lastseting config.");
  // When no caption matches, the first option is chosen.
  m_cmbCompression->setCurrentIndex(found >= 0 ? found : (m_cmbCompression->count() > 0 ? 0 : -1));
  // A stored 0 becomes 25, and 150 becomes 100.
  m_sldLevel->setValue(std::clamp<int>(m_cfg.nCompressionOption, kLevelMin, kLevelMax));
  SelectPrefix(*m_cmbLanguage, FieldText(m_cfg.szOCRLanguage),
               "CDestinationDlg::LoadLastSetting OCRLanguage: Not found lastseting config.");
  // After the layout: every box shows its stored value, hidden ones included, so that a hidden
  // option keeps its value through a show and hide of the page.
  m_chkOCR->setChecked(m_cfg.bOCRText != 0);
  m_chkContinuous->setChecked(m_cfg.bContinuousScan != 0);
  m_chkOpenFile->setChecked(m_cfg.bOpenImage != 0);
  m_chkOpenFolder->setChecked(m_cfg.bOpenfile != 0);
  m_chkDeleteBackup->setChecked(m_cfg.bDeleteBackupImage != 0);
}

// The item for a stored caption: the item of `slot` (the caption matched in any language), else
// the first that begins with the caption in the current language; -1 when none. `stored`
// remembers a caption that named its item whole, so an unchanged choice is saved as it was;
// one that only began an item's caption is saved as the item shows it.
int CDestinationDlg::FindCaption(const QComboBox& combo, const QString& caption, int slot, StoredCaption& stored) {
  // findData looks at Qt::UserRole, where each item of these combos holds its caption slot.
  const int exact = slot >= 0 ? combo.findData(slot) : -1;
  // `stored` is replaced on every call; without a slot match its slot is -1, so StoredOrShown
  // later saves the shown caption.
  stored = {caption, exact >= 0 ? slot : -1};
  return exact >= 0 ? exact : FindPrefix(combo, caption);
}

// A job keeps its captions in the language it was saved in (the output step reads every
// language): only a choice the user changed is stored in the language shown.
QString CDestinationDlg::StoredOrShown(const QComboBox& combo, const StoredCaption& stored) {
  const int item = combo.currentIndex();
  // For example, a format caption saved in another language that matched the PDF slot is written
  // back unchanged while PDF stays selected; after any other choice, the caption shown is written.
  if (item >= 0 && stored.slot >= 0 && combo.itemData(item).toInt() == stored.slot) return stored.text;
  return combo.currentText();
}

// The select entry is a command, never a folder or program of the job.
QString CDestinationDlg::SelectedRowText(const QComboBox& combo) const {
  const int row = combo.currentIndex();
  // Empty when nothing is current or the select entry is current.
  if (row < 0 || combo.itemData(row, kSelectEntryRole).toBool()) return {};
  return combo.itemText(row);
}

// bOCRText and nScanResolution are not written here; the OCR handlers and the BMP rule write them
// into the record when they run.
void CDestinationDlg::SaveLastSetting() {
  SetFieldText(m_cfg.szSaveFolder, SelectedRowText(*m_cmbSaveIn));
  SetFieldText(m_cfg.szApplication, SelectedRowText(*m_cmbApplication));
  // The printer and OCR language are saved as shown, so a prefix that matched on loading is saved
  // as the full caption.
  SetFieldText(m_cfg.szPrinterName, m_cmbPrinter->currentText());
  SetFieldText(m_cfg.szFileFormat, StoredOrShown(*m_cmbFormat, m_storedFormat));
  SetFieldText(m_cfg.szCompressionOption, StoredOrShown(*m_cmbCompression, m_storedCompression));
  m_cfg.nCompressionOption = m_sldLevel->value();
  SetFieldText(m_cfg.szOCRLanguage, m_cmbLanguage->currentText());
  m_cfg.bContinuousScan = m_chkContinuous->isChecked() ? 1 : 0;
  m_cfg.bOpenfile = m_chkOpenFolder->isChecked() ? 1 : 0;
  m_cfg.bOpenImage = m_chkOpenFile->isChecked() ? 1 : 0;
  m_cfg.bDeleteBackupImage = m_chkDeleteBackup->isChecked() ? 1 : 0;
}

// A preview: the serial number of the record is never advanced by showing its example.
void CDestinationDlg::UpdateFileNameExample() {
  char16_t name[HLD_PATH_CHARS] = {};
  const std::u16string templ = FieldText(m_cfg.szFileNameTemplate).toStdU16String();
  int serial = m_cfg.nFileNameSN;
  m_hld.BuildFileNameByTemplate(templ.c_str(), &serial, name, 1);
  m_edtFileName->setText(QString::fromStdU16String(BufferText(name, HLD_PATH_CHARS)));
}

// The OCR box first, then the format rules, which may override its enabled and checked state.
void CDestinationDlg::UpdateOCRState() {
  OnBnClickedOCR();
  OnCbnSelchangeFileFormat();
}

void CDestinationDlg::SetLanguageRowEnabled(bool bEnable) {
  m_lblLanguage->setEnabled(bEnable);
  m_cmbLanguage->setEnabled(bEnable);
}

void CDestinationDlg::SetLevelRowEnabled(bool bEnable) {
  for (QWidget* control :
       {static_cast<QWidget*>(m_lblLevel), static_cast<QWidget*>(m_sldLevel), static_cast<QWidget*>(m_lblLow),
        static_cast<QWidget*>(m_lblMedium), static_cast<QWidget*>(m_lblHigh)}) {
    control->setEnabled(bEnable);
  }
}

void CDestinationDlg::SetCompressionRowEnabled(bool bEnable) {
  m_lblCompression->setEnabled(bEnable);
  m_cmbCompression->setEnabled(bEnable);
}

void CDestinationDlg::OnBnClickedOCR() {
  const bool bChecked = m_chkOCR->isChecked();
  // A checked box enables the language row and disables the level row; unchecking does the
  // reverse.
  if (bChecked) {
    SetLanguageRowEnabled(true);
    SetLevelRowEnabled(false);
    if (m_ocr.IsReady()) {
      // The record's flag is set only when the OCR engine is ready.
      m_cfg.bOCRText = 1;
    } else {
      m_cfg.bOCRText = 0;
      // The language is the stored one found by prefix, else the current row. When there is
      // neither, the stored language is cleared and row 0 is taken, but the test below then fails,
      // so nothing is filled.
      int index = FindPrefix(*m_cmbLanguage, FieldText(m_cfg.szOCRLanguage));
      if (index < 0) index = m_cmbLanguage->currentIndex();
      if (index < 0) {
        SetFieldText(m_cfg.szOCRLanguage, QString());
        index = 0;
      }
      if (Destination() != kDestOcr && m_cfg.szOCRLanguage[0] != u'\0') {
        FillOCRLanguages();
        // An index past the end of the list clears the selection.
        m_cmbLanguage->setCurrentIndex(index < m_cmbLanguage->count() ? index : -1);
      }
    }
  } else {
    m_cfg.bOCRText = 0;
    SetLanguageRowEnabled(false);
    SetLevelRowEnabled(true);
  }
  // The mode is written only when both hooks are set and the mode differs from the box.
  if (m_getOCRMode && m_setOCRMode && m_getOCRMode() != bChecked) m_setOCRMode(bChecked);
}

void CDestinationDlg::OnCbnSelchangeCompression() {
  // The level row is enabled only when the JPEG compression caption, in the current language, is
  // chosen.
  SetLevelRowEnabled(m_cmbCompression->currentIndex() >= 0 &&
                     m_cmbCompression->currentText() == UiText(kSlotCompressionJpeg));
}

void CDestinationDlg::ApplyOcrOff() {
  m_chkOCR->setEnabled(false);
  m_chkOCR->setChecked(false);
  SetLanguageRowEnabled(false);
  // With OCR ready and no stored language, the first language is selected, which SaveLastSetting
  // then writes.
  if (m_ocr.IsReady() && m_cfg.szOCRLanguage[0] == u'\0')
    m_cmbLanguage->setCurrentIndex(m_cmbLanguage->count() > 0 ? 0 : -1);
}

// The current selection again, item 0 when there is none.
static void ReselectLanguage(QComboBox& combo) {
  const int current = combo.currentIndex();
  combo.setCurrentIndex(current >= 0 ? current : (combo.count() > 0 ? 0 : -1));
}

// The OCR box is locked, and it is checked only when the engine is ready. With bWithLanguageRow
// false, only the language combo is disabled on failure and the row is left enabled on success.
void CDestinationDlg::ApplyOcrForced(bool bWithLanguageRow) {
  const int found = FindPrefix(*m_cmbLanguage, FieldText(m_cfg.szOCRLanguage));
  if (found >= 0) m_cmbLanguage->setCurrentIndex(found);
  m_chkOCR->setEnabled(false);
  if (m_ocr.IsReady()) {
    m_chkOCR->setChecked(true);
    FillOCRLanguages();
    ReselectLanguage(*m_cmbLanguage);
    if (bWithLanguageRow) SetLanguageRowEnabled(true);
    return;
  }
  m_chkOCR->setChecked(false);
  if (bWithLanguageRow)
    SetLanguageRowEnabled(false);
  else
    m_cmbLanguage->setEnabled(false);
}

// The box is enabled only when the OCR engine is ready; otherwise OCR is switched off in the
// record.
void CDestinationDlg::ApplyOcrOptional() {
  const int found = FindPrefix(*m_cmbLanguage, FieldText(m_cfg.szOCRLanguage));
  if (found >= 0) m_cmbLanguage->setCurrentIndex(found);
  if (!m_ocr.IsReady()) {
    m_chkOCR->setEnabled(false);
    m_chkOCR->setChecked(false);
    SetLanguageRowEnabled(false);
    m_cfg.bOCRText = 0;
    return;
  }
  FillOCRLanguages();
  ReselectLanguage(*m_cmbLanguage);
  m_chkOCR->setEnabled(true);
  // `found` was taken before FillOCRLanguages, so a stored language that was missing then, even
  // from a list empty at the time, switches OCR off in the record.
  if (found >= 0) {
    m_chkOCR->setChecked(m_cfg.bOCRText != 0);
    SetLanguageRowEnabled(m_cfg.bOCRText != 0);
    return;
  }
  m_chkOCR->setChecked(false);
  SetLanguageRowEnabled(false);
  m_cfg.bOCRText = 0;
}

void CDestinationDlg::OnCbnSelchangeFileFormat() {
  // Formats are told apart by comparing captions in the current language, so the rules follow what
  // the list shows.
  const QString format = m_cmbFormat->currentIndex() >= 0 ? m_cmbFormat->currentText() : QString();
  g_strCurFileFormat = format.toStdU16String();
  const bool bOcrJob = Destination() == kDestOcr;
  const auto is = [&format](int slot) { return format == UiText(slot); };
  const bool bTiff = is(kSlotFormatTiff) || is(kSlotFormatMultiTiff);
  const bool bPdf = is(kSlotFormatPdf) || is(kSlotFormatMultiPdf);
  const bool bMultiPage = is(kSlotFormatMultiTiff) || is(kSlotFormatMultiPdf);
  SetCompressionRowEnabled(bTiff);
  // TIFF follows the compression choice, JPG always has the level row, PDF has it except in an OCR
  // job, and any other format has none.
  if (bTiff)
    OnCbnSelchangeCompression();
  else if (is(kSlotFormatJpg))
    SetLevelRowEnabled(true);
  else if (bPdf)
    SetLevelRowEnabled(!bOcrJob);
  else
    SetLevelRowEnabled(false);
  // A multi-page format forces continuous scanning on and locks the box.
  m_chkContinuous->setEnabled(!bMultiPage);
  m_chkContinuous->setChecked(bMultiPage || m_cfg.bContinuousScan != 0);
  // PDF is forced or optional by destination. BMP, PNG, RTF, XLSX and TXT are forced with the
  // language row in an OCR job and off elsewhere. JPG and TIFF are off, and an OCR job leaves them
  // alone.
  if (bPdf) {
    if (bOcrJob)
      ApplyOcrForced(false);
    else
      ApplyOcrOptional();
  } else if (!bTiff && !is(kSlotFormatJpg)) {
    if (bOcrJob)
      ApplyOcrForced(true);
    else
      ApplyOcrOff();
  } else if (!bOcrJob) {
    ApplyOcrOff();
  }
  // Writes the record at once: for example, 2400 dpi becomes 1200, and the user is told.
  if (is(kSlotFormatBmp) && m_cfg.nScanResolution > kMaxBmpResolution) {
    m_cfg.nScanResolution = kMaxBmpResolution;
    if (m_showNotice) m_showNotice(this, UiText(222), UiText(4));
  }
}

void CDestinationDlg::OnBnClickedFileName() {
  CFileNameSetDlg dialog(m_cfg, m_hld, this);
  // Kept while exec runs, so CloseSubDialogs can post the dialog a close; the example is refreshed
  // only on accept.
  m_pFileNameSetDlg = &dialog;
  if (dialog.exec() == QDialog::Accepted) UpdateFileNameExample();
  m_pFileNameSetDlg = nullptr;
}

void CDestinationDlg::OnCbnSelchangeSaveIn() {
  // Only the select entry opens the picker; activated comes only from the user, so a selection
  // made in code never opens it.
  if (!m_cmbSaveIn->currentData(kSelectEntryRole).toBool()) return;
  CSelectXDlg picker(this);
  picker.SetMode(true);
  picker.SetFolderPaths(m_strMyDocuments, m_strMyPictures);
  m_pSelectXDlg = &picker;
  const bool bAccepted = picker.exec() == QDialog::Accepted;
  // On accept, the list is rebuilt from its file before AfterPicker looks up the returned row.
  if (bAccepted) LoadSavePathList();
  AfterPicker(*m_cmbSaveIn, picker, bAccepted, true);
  m_pSelectXDlg = nullptr;
}

void CDestinationDlg::OnCbnSelchangeApplication() {
  if (!m_cmbApplication->currentData(kSelectEntryRole).toBool()) return;
  CSelectXDlg picker(this);
  picker.SetMode(false);
  m_pSelectXDlg = &picker;
  const bool bAccepted = picker.exec() == QDialog::Accepted;
  if (bAccepted) LoadAppList();
  AfterPicker(*m_cmbApplication, picker, bAccepted, false);
  m_pSelectXDlg = nullptr;
}

// The row the picker returned, found by its text (the combo leaves out entries that do not fit
// a job); else the first saved folder when there is one, or the first row.
void CDestinationDlg::AfterPicker(QComboBox& combo, CSelectXDlg& picker, bool bAccepted, bool bFolders) {
  const QString chosen = bAccepted ? picker.GetSelectedRowText() : QString();
  const int found = chosen.isEmpty() ? -1 : combo.findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found >= 0) {
    combo.setCurrentIndex(found);
    return;
  }
  const int nFixedRows =
      bFolders ? static_cast<int>(!m_strMyPictures.isEmpty()) + static_cast<int>(!m_strMyDocuments.isEmpty()) : 0;
  // For example, with both fixed folders nFixedRows is 2: Pictures, Documents, one saved folder
  // and the select entry give a count of 4, which is more than 3, so row 2, the saved folder, is
  // chosen; with no saved folder, a count of 3 gives row 0. For applications, row 0 is always
  // chosen.
  combo.setCurrentIndex(combo.count() > nFixedRows + 1 ? nFixedRows : 0);
}

void CDestinationDlg::OnBnClickedPrinterProperties() {
  const QString printer = m_cmbPrinter->currentText();
  // Nothing happens without a printer name or an options hook, or when the options dialog is not
  // accepted.
  if (printer.isEmpty() || !m_runPrinterOptions) return;
  PrinterOptions accepted;
  if (!m_runPrinterOptions(this, printer, accepted)) return;
  // The printer's record carries its options with the user's defaults on top; only what the
  // user accepted changes in it before it becomes the user's defaults.
  PrinterInfo* info = m_printer.GetPrinterInfo(printer.toStdU16String());
  if (info == nullptr) return;
  for (const auto& [name, value] : accepted)
    info->numOptions = cupsAddOption(name.c_str(), value.c_str(), info->numOptions, &info->options);
  m_printer.SetPrinterDevMode(info);
  // The record from GetPrinterInfo is freed here, after it has been stored.
  CPrinterHelper::FreePrinterInfo(info);
}

void CDestinationDlg::CloseSubDialogs() {
  // Posted rather than handled at once; the dialog's exec returns later, and its caller then
  // clears the pointer.
  if (m_pFileNameSetDlg != nullptr) PostMessage(m_pFileNameSetDlg->Handle(), WM_CLOSE_WINDOW, 0, 0);
  if (m_pSelectXDlg != nullptr) PostMessage(m_pSelectXDlg->Handle(), WM_CLOSE_WINDOW, 0, 0);
}

void CDestinationDlg::CloseAllSubDialogs() {
  for (CDestinationDlg* page : Pages()) page->CloseSubDialogs();
}

// Enter and Escape do nothing on the page, and the wheel changes none of its lists or its slider.
bool CDestinationDlg::eventFilter(QObject* watched, QEvent* event) {
  // Popups (an open combo list) are windows of their own and keep their keys.
  const auto* widget = qobject_cast<QWidget*>(watched);
  // Events for objects outside this page's window go to the base filter unchanged.
  if (widget == nullptr || widget->window() != window()) return CSettingPage::eventFilter(watched, event);
  // Wheel events are swallowed for every filtered child, combos and slider included.
  if (event->type() == QEvent::Wheel) return true;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
  }
  return CSettingPage::eventFilter(watched, event);
}
