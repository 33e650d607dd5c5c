/*
 * Builds the preferences dialog with English captions, which each show replaces with the
 * configured texts before loading the configuration object's preferences into the controls. Every
 * show runs text loading, preference loading and the direct-scan handler in that order: the lists
 * are refilled before their selections are set, and the Apply With list's enabled state then
 * follows the loaded check box. OK compares the controls with a fresh copy of the preferences.
 * Only when something differs does it hand the copy back and save it, and only when the language
 * differs does it reload the texts. It then always runs the host refresh and closes.
 */
#include "CPreferencesDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "CCfgObject.h"
#include "DesktopLanguage.h"
#include "ElidingComboBox.h"
#include "FileVersion.h"
#include "ModulePath.h"
#include "PageControls.h"
#include "SettingsGrid.h"
#include "TextConvert.h"
#include "widgets/UiEnv.h"

namespace {

// The caption slot of each offered language, in list order; g_nLanguageIds holds the LANGIDs.
constexpr int kLanguageSlots[kLanguageIdCount] = {199, 68, 69, 257, 260, 201, 259, 256, 258, 261};
// The stored value of each of these lists is the position in its array, so reordering the slots
// changes the meaning of stored values.
constexpr int kApplyWithSlots[] = {206, 207, 208, 209};
constexpr int kBigImageSlots[] = {263, 264, 265};

// A language is listed only when its caption slot is both shown and enabled in the configured
// texts.
bool IsOffered(int slot) {
  const UIItemCfg& item = CCfgObject::GetInstance()->m_UIText[slot];
  return item.nShow != 0 && item.nEnable != 0;
}

constexpr int kRowHeight = 24;
constexpr int kRowStep = 38;
constexpr int kApplyWithX = 280;
constexpr int kApplyWithListX = 380;
// The inner edge of the frame around the rows.
constexpr int kFrameInnerRight = 542;

void Place(QWidget* control, int x, int y, int width, int height = kRowHeight) { control->setGeometry(x, y, width, height); }

}  // namespace

// An empty exePath falls back to the running program's path. The fixed-size hint goes with the
// setFixedSize in LayoutControls.
CPreferencesDlg::CPreferencesDlg(std::function<void()> refreshHost, QWidget* parent, std::string exePath)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_refreshHost(std::move(refreshHost)),
      m_exePath(exePath.empty() ? module_path::ExecutablePath() : std::move(exePath)) {
  setWindowTitle(QStringLiteral("Preferences..."));
  m_grpFrame = new QGroupBox(this);
  m_lblProductName = new QLabel(QStringLiteral("Product Name:"), this);
  m_lblScannerName = new QLabel(this);
  m_lblVersionCaption = new QLabel(QStringLiteral("Driver Version:"), this);
  m_lblVersion = new QLabel(this);
  m_lblLanguage = new QLabel(QStringLiteral("OSD Language:"), this);
  m_cmbLanguage = new QComboBox(this);
  m_chkDirectScan = new QCheckBox(QStringLiteral("Enable Direct Scan"), this);
  m_lblApplyWith = new QLabel(QStringLiteral("Apply With:"), this);
  m_cmbApplyWith = new ElidingComboBox(Qt::ElideRight, this);
  m_chkPowerSaving = new QCheckBox(QStringLiteral("Power Saving"), this);
  m_lblBigImage = new QLabel(QStringLiteral("Big Image Memory prompt:"), this);
  m_cmbBigImage = new ElidingComboBox(Qt::ElideRight, this);
  m_lblTempFolder = new QLabel(QStringLiteral("Folder to Save Temporary Files:"), this);
  m_edtTempFolder = new QLineEdit(this);
  m_btnBrowse = new QPushButton(QStringLiteral("Browser"), this);
  m_btnOk = new QPushButton(this);
  m_btnCancel = new QPushButton(this);
  m_lblTempFolder->hide();
  m_edtTempFolder->hide();
  m_btnBrowse->hide();
  // Enter in the dialog triggers OK.
  m_btnOk->setDefault(true);
  // findChildren is recursive, so the inner widgets of the lists are filtered too. Only widgets
  // that exist at this point are covered.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  connect(m_btnOk, &QPushButton::clicked, this, &CPreferencesDlg::OnBnClickedOk);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_chkDirectScan, &QCheckBox::clicked, this, &CPreferencesDlg::OnBnClickedDirectScan);
  connect(m_btnBrowse, &QPushButton::clicked, this, &CPreferencesDlg::OnBnClickedBrowse);
  LayoutControls();
}

void CPreferencesDlg::LayoutControls() {
  SettingsGrid grid({30, 200, 280, 250}, kRowHeight, kRowStep, 30);
  m_lblProductName->setGeometry(grid.Label());
  // Narrower than the field column: the name stays inside the frame.
  m_lblScannerName->setGeometry(grid.Field(260));
  grid.Next();
  m_lblVersionCaption->setGeometry(grid.Label());
  m_lblVersion->setGeometry(grid.Field(200));
  grid.Next();
  grid.Row(m_lblLanguage, m_cmbLanguage);
  // Three controls share one row: the check box one pixel up, the Apply With caption 5 pixels down
  // and its list at the row's top.
  Place(m_chkDirectScan, 30, grid.Y() - 1, 200);
  Place(m_lblApplyWith, kApplyWithX, grid.Y() + 5, 80);
  Place(m_cmbApplyWith, kApplyWithListX, grid.Y(), 150);
  grid.Next();
  Place(m_chkPowerSaving, 30, grid.Y() - 1, 120);
  grid.Next();
  grid.Row(m_lblBigImage, m_cmbBigImage);
  Place(m_grpFrame, 10, 5, 540, 254);
  Place(m_btnCancel, 330, 269, 100);
  Place(m_btnOk, 450, 269, 100);
  // The size comes from the class constants, so the dialog cannot be resized.
  setFixedSize(kWidth, kHeight);
}

void CPreferencesDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadUIText();
  LoadPreferences();
  OnBnClickedDirectScan();
}

void CPreferencesDlg::LoadUIText() {
  setWindowTitle(UiText(195));
  m_lblProductName->setText(UiText(196));
  m_lblVersionCaption->setText(UiText(197));
  m_lblLanguage->setText(UiText(198));
  // Captions reshape their labels: each language starts from the dialog's own places.
  LayoutControls();
  // The height one caption may take: a row step less the caption gap, which keeps a wrapped
  // caption clear of the next row.
  const int tallest = kRowStep - SettingsGrid::kCaptionGap;
  // The caption runs up to the Apply With caption: with the box at x 30, that is 280 - 30 = 250
  // pixels less the gap.
  SetBoxCaption(m_chkDirectScan, UiText(204), kApplyWithX - SettingsGrid::kCaptionGap - m_chkDirectScan->x(), tallest);
  // The caption fills the 100 pixels between x 280 and the list at x 380, less the gap.
  SetLabelCaption(m_lblApplyWith, UiText(205), kApplyWithListX - SettingsGrid::kCaptionGap - kApplyWithX);
  // No control follows on this row, so the caption may run to the frame's inner edge at 542.
  SetBoxCaption(m_chkPowerSaving, UiText(38), kFrameInnerRight - m_chkPowerSaving->x(), tallest);
  SetLabelCaption(m_lblBigImage, UiText(262), m_cmbBigImage->x() - SettingsGrid::kCaptionGap - m_lblBigImage->x(),
                  tallest);
  m_lblTempFolder->setText(UiText(202));
  m_btnBrowse->setText(UiText(203));
  m_btnOk->setText(UiText(36));
  m_btnCancel->setText(UiText(35));
  // Each show refills the lists; without the clear, every reopening would add the items again.
  m_cmbLanguage->clear();
  for (int i = 0; i < kLanguageIdCount; ++i) {
    // Each item carries its LANGID as data. Languages that are not offered leave gaps, so a
    // position does not identify a language and the lookup goes by data.
    if (IsOffered(kLanguageSlots[i])) m_cmbLanguage->addItem(UiText(kLanguageSlots[i]), g_nLanguageIds[i]);
  }
  m_cmbApplyWith->clear();
  for (int slot : kApplyWithSlots) m_cmbApplyWith->addItem(UiText(slot));
  m_cmbBigImage->clear();
  for (int slot : kBigImageSlots) m_cmbBigImage->addItem(UiText(slot));
}

// A stored index outside the list shows no selection, which OK then stores as -1.
static void SelectIndex(QComboBox* combo, int index) {
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void CPreferencesDlg::LoadPreferences() {
  CCfgObject* cfg = CCfgObject::GetInstance();
  // A copy: changing the controls does not touch the stored preferences until OK.
  const PreferenceCfg preference = cfg->GetPreference();
  m_lblScannerName->setText(QString::fromStdU16String(cfg->GetSelectedScannerName()));
  m_lblVersion->setText(GetFileVersionString());
  // A stored language of 0 or below means the system language. When neither is in the list, the
  // first item is shown.
  const int nLanguage = preference.nOSDLanguage > 0 ? preference.nOSDLanguage : desktop_language::SystemLanguageId();
  const int found = m_cmbLanguage->findData(nLanguage);
  m_cmbLanguage->setCurrentIndex(found >= 0 ? found : 0);
  m_chkDirectScan->setChecked(preference.bEnableDirectScan != 0);
  SelectIndex(m_cmbApplyWith, preference.nApplyWith);
  SelectIndex(m_cmbBigImage, preference.nPromptBigImageMemory);
  m_chkPowerSaving->setChecked(preference.nPowerSaving != 0);
}

QString CPreferencesDlg::GetFileVersionString() const {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  // A file without a version resource gives an empty version label.
  if (!GetFileVersion(AnsiToWString(m_exePath).c_str(), high, low)) return {};
  return QStringLiteral("%1.%2.%3.%4").arg(high >> 16).arg(high & 0xFFFF).arg(low >> 16).arg(low & 0xFFFF);
}

// Enables only the list; the Apply With label keeps its state, unlike EnableApplyWith.
void CPreferencesDlg::OnBnClickedDirectScan() { m_cmbApplyWith->setEnabled(m_chkDirectScan->isChecked()); }

void CPreferencesDlg::EnableApplyWith(bool bEnable) {
  m_lblApplyWith->setEnabled(bEnable);
  m_cmbApplyWith->setEnabled(bEnable);
}

// Each field is compared with a fresh copy and only differing ones are overwritten. The language
// flag is reset first, so it is false unless the language really changed.
bool CPreferencesDlg::SavePreferences(bool* pbLanguageChanged) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  PreferenceCfg preference = cfg->GetPreference();
  bool bChanged = false;
  *pbLanguageChanged = false;
  // With no selection the stored language becomes -1, which the next load treats as the system
  // language.
  const int nLanguage = m_cmbLanguage->currentIndex() >= 0 ? m_cmbLanguage->currentData().toInt() : -1;
  if (nLanguage != preference.nOSDLanguage) {
    preference.nOSDLanguage = nLanguage;
    bChanged = true;
    *pbLanguageChanged = true;
  }
  const int nApplyWith = m_cmbApplyWith->currentIndex();
  if (nApplyWith != preference.nApplyWith) {
    preference.nApplyWith = nApplyWith;
    bChanged = true;
  }
  // The byte keeps what the list gives, so "no selection" is stored as 255.
  const auto nBigImage = static_cast<std::uint8_t>(m_cmbBigImage->currentIndex());
  if (nBigImage != preference.nPromptBigImageMemory) {
    preference.nPromptBigImageMemory = nBigImage;
    bChanged = true;
  }
  const std::uint8_t bDirectScan = m_chkDirectScan->isChecked() ? 1 : 0;
  if (bDirectScan != preference.bEnableDirectScan) {
    preference.bEnableDirectScan = bDirectScan;
    bChanged = true;
  }
  const std::uint8_t nPowerSaving = m_chkPowerSaving->isChecked() ? 1 : 0;
  if (nPowerSaving != preference.nPowerSaving) {
    preference.nPowerSaving = nPowerSaving;
    bChanged = true;
  }
  // Unchanged preferences are not handed back, so OK with no edits writes nothing.
  if (bChanged) cfg->SetPreference(preference);
  return bChanged;
}

void CPreferencesDlg::OnBnClickedOk() {
  bool bLanguageChanged = false;
  if (SavePreferences(&bLanguageChanged)) {
    CCfgObject* cfg = CCfgObject::GetInstance();
    cfg->SavePreference();
    // Texts are reinitialised only after the new language is saved, so they load in that language.
    if (bLanguageChanged) cfg->InitLanguage();
  }
  // The refresh runs after every OK, even when nothing was changed.
  if (m_refreshHost) m_refreshHost();
  accept();
}

void CPreferencesDlg::OnBnClickedBrowse() {
  // An empty result means the folder chooser was cancelled, and the edit is left unchanged.
  QString folder = QFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return;
  // A trailing slash is added except for the root: "/tmp" becomes "/tmp/" and "/" stays "/".
  if (folder != QStringLiteral("/")) folder += QLatin1Char('/');
  m_edtTempFolder->setText(folder);
}

// The wheel never changes a list of the dialog.
bool CPreferencesDlg::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the wheel event for every filtered child, so scrolling over a list
  // never changes its selection.
  if (event->type() == QEvent::Wheel) return true;
  return QDialog::eventFilter(watched, event);
}
