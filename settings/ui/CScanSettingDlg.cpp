/*
 * Scan settings page with source, media, mode, paper size and resolution lists, an estimated data
 * size, three adjustments (each a slider paired with an edit), and image-processing check boxes
 * with their level controls and two sub-dialogs. The constructor creates, connects and places the
 * controls and fills the backend lists. LoadFromRecord refreshes texts and lists and copies m_cfg
 * into the controls; SaveToRecord copies them back. The adjustment values live in m_nBrightness,
 * m_nContrast and m_nThreshold, kept in step with edits and sliders by ValidateEdit, OnHScroll and
 * RewriteEdits.
 */
#include "CScanSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/ProgramLog.h"
#include "CBackColSmtDlg.h"
#include "CCfgObject.h"
#include "CEdgeCrt.h"
#include "CHLDObject.h"
#include "ElidingLineEdit.h"
#include "HandleStatusCode.h"
#include "MsgWindow.h"
#include "PageControls.h"
#include "SettingsGrid.h"
#include "ResultCodes.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

namespace {

// The image-processing rows follow each other at this step; a caption may take two lines of it.
constexpr int kProcessingRowStep = 30;


// Reported whenever an adjustment edit's text is rejected; ReportStatus also shows its message at
// the edit.
constexpr int kStatusNotAccepted = 226;
constexpr int kSourceNameChars = HLD_PATH_CHARS;
constexpr int kPaperNameChars = HLD_PAPER_NAME_CHARS;
constexpr int kDataSizeChars = 255;
// Caption written into the data-size field while the first paper size is selected.
constexpr int kFirstPaperSlot = 202;
// Caption compared with the stored file format; when they match, 2400 dpi is not offered.
constexpr int kBmpFormatSlot = 48;
constexpr int kSlot1200 = 111;
constexpr int kSlot2400 = 112;
// Logged when the stored resolution has no list item, or when the list has no selection on save.
constexpr char kResolutionNotFound[] = "CDestinationDlg: ScanResolution 没有找到lastseting对应值";

// The known resolutions in list order, with the caption slot of each.
struct Resolution {
  int dpi;
  int slot;
};
// FillResolutionList always adds the first three entries and adds entries 3 and 4 only under
// conditions, so this order must stay.
constexpr Resolution kResolutions[] = {{200, 108}, {300, 109}, {600, 110}, {1200, kSlot1200}, {2400, kSlot2400}};

bool IsKnownResolution(int dpi) {
  for (const Resolution& r : kResolutions) {
    if (r.dpi == dpi) return true;
  }
  return false;
}

// What a check does with a text that is no number, per edit and notification.
enum class NotNumber { kCodeOnly, kRewriteAndCode };

struct EditRule {
  int minimum;
  int maximum;
  // Slider position is the value plus this offset, so brightness -100..100 maps to 0..200 and -30
  // sits at 70.
  int sliderOffset;
  bool codeWhenOutOfRange;
  NotNumber onKillFocus;
  NotNumber onChange;
};
// Rows are indexed by Adjustment: brightness, contrast, threshold. Threshold keeps a value out of
// range silently, while the other two also report the status code.
constexpr EditRule kEditRules[] = {
    {-100, 100, 100, true, NotNumber::kRewriteAndCode, NotNumber::kCodeOnly},  // brightness
    {-100, 100, 100, true, NotNumber::kCodeOnly, NotNumber::kRewriteAndCode},  // contrast
    {0, 255, 0, false, NotNumber::kCodeOnly, NotNumber::kRewriteAndCode},      // threshold
};

// Code 226 has no reaction of its own: the message also shows at the edit, so that a value
// that comes back is not a mystery.
void ReportStatus(int code, QWidget* edit) {
  // The shared status handling runs first; the tooltip is added only when the configuration's
  // error table has a message marked to show.
  HandleStatusCode(code);
  ErrorInfo info{};
  if (CCfgObject::GetInstance()->FindErrorInfo(code, &info) && info.bShow != 0 && info.szMessage != nullptr) {
    // The tooltip appears just below the edit's bottom-left corner.
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QString::fromUtf16(info.szMessage), edit);
  }
}

QString FieldText(const char16_t* field) { return QString::fromUtf16(field); }

// Cuts the text to maxChars UTF-16 units and terminates it, so the field needs room for maxChars +
// 1 units.
void CopyToField(char16_t* field, const QString& text, int maxChars) {
  const QString cut = text.left(maxChars);
  std::copy(cut.utf16(), cut.utf16() + cut.size(), field);
  field[cut.size()] = u'\0';
}

}  // namespace

// Item 0 and any paper whose size query failed show the bare name. Otherwise the extents are
// multiplied by 25.4 and rounded, e.g. 0 to 8.27 gives 210.06 + 0.5, cut to 210.
QString PaperItemText(int index, const QString& name, int sizeResult, double left, double top, double right,
                      double bottom) {
  if (index == 0 || sizeResult != 0) return name;
  const int width = static_cast<int>((right - left) * 25.4 + 0.5);
  const int height = static_cast<int>((bottom - top) * 25.4 + 0.5);
  return QStringLiteral("%1 (%2 x %3mm)").arg(name).arg(width).arg(height);
}

// Pixels across times pixels down times bytes per pixel, in units of 2^20 bytes. For example, 300
// dpi on 8.27 x 11.69 with 3 bytes is 2481 x 3507 x 3 = 26102601, about 24.89 MB. The arithmetic
// is in double, so large dpi does not overflow an int.
float EstimateDataSize(int dpi, double width, double height, int bytesPerPixel) {
  return static_cast<float>(dpi * height * dpi * width * bytesPerPixel / 1024.0 / 1024.0);
}

CScanSettingDlg::CScanSettingDlg(ButtonCfg& record, const bool& bOCRMode, QWidget* view)
    : CSettingPage(record, view),
      m_reportStatus(ReportStatus),
      m_bOCRMode(bOCRMode),
      m_pWheelGuard(new WheelGuard(this, this)) {
  setObjectName(QStringLiteral("200"));
  hide();
  CreateControls();
  ConnectHandlers();
  // Runs after CreateControls so that every child already exists when it is watched.
  m_pWheelGuard->WatchChildren(this);
  // The page's height is the value LayoutControls returns.
  resize(kWidth, LayoutControls());
  FillScanSourceList();
  FillScanSizeList();
  FillResolutionList();
}

// The deskew box, the descreen level list and the punch-hole label and list are created hidden;
// they still get places, and RoomRightOf does not count them.
void CScanSettingDlg::CreateControls() {
  m_frScan = MakeFrame(this, 1001);
  m_stSource = MakeLabel(this, 1002);
  m_cbSource = MakeList(this, 1006);
  m_stMedia = MakeLabel(this, 1007);
  m_cbMedia = MakeList(this, 1036);
  m_stMode = MakeLabel(this, 1011);
  m_cbMode = MakeList(this, 1037);
  m_stSize = MakeLabel(this, 1013);
  m_cbSize = MakeList(this, 1038);
  m_stResolution = MakeLabel(this, 1014);
  m_cbResolution = MakeList(this, 1039);
  m_stDataSize = MakeLabel(this, 1015);
  m_edDataSize = new ElidingLineEdit(this);
  m_edDataSize->setObjectName(QStringLiteral("1022"));
  m_edDataSize->setEnabled(false);
  m_frAdjust = MakeFrame(this, 1016);
  for (int i = 0; i < 3; ++i) {
    m_stAdjust[i] = MakeLabel(this, 1047 + i);
    m_slAdjust[i] = MakeSlider(this, 1040 + i);
    m_edAdjust[i] = MakeEdit(this, 1019 + i);
    // Lets eventFilter run the focus-out check on each adjustment edit.
    m_edAdjust[i]->installEventFilter(this);
  }
  m_chkAuto = MakeCheck(this, 1043);
  m_stProcessing = MakeLabel(this, 1050);
  m_chkDeskew = MakeCheck(this, 1044);
  m_chkDeskew->hide();
  m_chkColorMatch = MakeCheck(this, 1081);
  m_chkAutoLevel = MakeCheck(this, 1079);
  m_chkColorRestoration = MakeCheck(this, 1051);
  m_chkDescreen = MakeCheck(this, 1052);
  m_cbDescreen = MakeList(this, 1062);
  m_cbDescreen->hide();
  m_chkUnsharp = MakeCheck(this, 1053);
  m_cbUnsharp = MakeList(this, 1065);
  m_chkDust = MakeCheck(this, 1054);
  m_cbDust = MakeList(this, 1063);
  m_chkDenoise = MakeCheck(this, 1055);
  m_cbDenoise = MakeList(this, 1064);
  m_chkTextEnhancement = MakeCheck(this, 1056);
  m_chkBackground = MakeCheck(this, 1057);
  m_btnBackground = MakeButton(this, 1000);
  m_chkPunchHoles = MakeCheck(this, 1058);
  m_stHoles = MakeLabel(this, 1073);
  m_stHoles->hide();
  m_cbHoles = MakeList(this, 1066);
  m_cbHoles->hide();
  m_chkEdge = MakeCheck(this, 1059);
  m_btnEdge = MakeButton(this, 1003);
}

void CScanSettingDlg::ConnectHandlers() {
  connect(m_cbMode, &QComboBox::activated, this, [this] { OnCbnSelchangeScanMode(); });
  connect(m_cbSize, &QComboBox::activated, this, [this] { OnCbnSelchangeScanSize(); });
  connect(m_cbResolution, &QComboBox::activated, this, [this] {
    // A resolution picked by hand drops any pending return of the resolution that OCR mode
    // lowered.
    m_nUncutResolution = 0;
    UpdateDataSize();
  });
  connect(m_chkAuto, &QCheckBox::clicked, this, [this] { OnBnClickedAuto(); });
  connect(m_btnBackground, &QPushButton::clicked, this, [this] { OnBnClickedBackgroundSettings(); });
  connect(m_btnEdge, &QPushButton::clicked, this, [this] { OnBnClickedEdgeSettings(); });
  for (QCheckBox* box :
       {m_chkDescreen, m_chkUnsharp, m_chkDust, m_chkDenoise, m_chkBackground, m_chkPunchHoles, m_chkEdge}) {
    // Only the boxes that own a level control are connected; a click re-enables or disables every
    // level control at once.
    connect(box, &QCheckBox::clicked, this, [this] { UpdateImageProcessingState(); });
  }
  for (int i = 0; i < 3; ++i) {
    const auto edit = static_cast<Adjustment>(i);
    // textChanged also fires on text set from code, so LoadLastSetting and RewriteEdits run this
    // change check too.
    connect(m_edAdjust[i], &QLineEdit::textChanged, this, [this, edit] { ValidateEdit(edit, false); });
    // Code that moves a slider blocks its signals, so only user moves reach OnHScroll.
    connect(m_slAdjust[i], &QSlider::valueChanged, this, [this, i] { OnHScroll(m_slAdjust[i]); });
  }
}

void CScanSettingDlg::LoadFromRecord() {
  // The captions fit the places the layout gives.
  LayoutControls();
  // LoadUIText empties the resolution list, so FillResolutionList below starts with no remembered
  // item, and LoadLastSetting then selects from m_cfg.
  LoadUIText();
  FillScanSourceList();
  FillResolutionList();
  FillScanSizeList();
  // The kill-focus checks read the edits' previous texts; LoadLastSetting's new texts then run the
  // change checks, which set the members and sliders.
  InitSliders();
  LoadLastSetting();
  UpdateImageProcessingState();
  // Runs after UpdateImageProcessingState because the mode may disable level controls that it
  // enabled; it and the size handler also recompute the data size over the stored text.
  OnCbnSelchangeScanMode();
  OnCbnSelchangeScanSize();
}

void CScanSettingDlg::SaveToRecord() { SaveLastSetting(); }

void CScanSettingDlg::CloseSubDialogs() {
  // The pointers are non-null only while a sub-dialog's exec runs; posting asks it to close
  // without waiting.
  if (m_pBackColSmtDlg != nullptr) PostMessage(m_pBackColSmtDlg->Handle(), WM_CLOSE_WINDOW, 0, 0);
  if (m_pEdgeCrt != nullptr) PostMessage(m_pEdgeCrt->Handle(), WM_CLOSE_WINDOW, 0, 0);
}

// Every control gets fixed coordinates, hidden ones included; the return value is always kHeight.
int CScanSettingDlg::LayoutControls() {
  m_frScan->setGeometry(10, 17, 592, 118);
  SettingsGrid left({30, 100, 144, 160}, 24, 32, 36);
  SettingsGrid right({317, 100, 430, 160}, 24, 32, 36);
  left.Row(m_stSource, UiText(97), m_cbSource);
  right.Row(m_stMedia, UiText(102), m_cbMedia);
  left.Row(m_stMode, UiText(98), m_cbMode);
  right.Row(m_stSize, UiText(106), m_cbSize);
  left.Row(m_stResolution, UiText(107), m_cbResolution);
  right.Caption(m_stDataSize, UiText(113));
  m_edDataSize->setGeometry(right.Field().adjusted(0, 0, 0, -4));
  m_frAdjust->setGeometry(10, 150, 592, 124);
  SettingsGrid adjust({30, 100, 139, 340}, 20, 30, 174);
  for (int i = 0; i < 3; ++i) {
    adjust.Caption(m_stAdjust[i], UiText(116 + i));
    m_slAdjust[i]->setGeometry(adjust.Field());
    m_edAdjust[i]->setGeometry(484, adjust.Y(), 40, 20);
    adjust.Next();
  }
  m_chkAuto->setGeometry(534, 234, 60, 20);
  m_stProcessing->setGeometry(30, 288, 200, 24);
  struct Row {
    QCheckBox* box;
    QWidget* level;
  };
  // Rows run top to bottom in this order; a row without a level control fills only the label
  // place.
  const Row processing[] = {
      {m_chkColorMatch, nullptr},    {m_chkAutoLevel, nullptr},       {m_chkColorRestoration, nullptr},
      {m_chkDescreen, m_cbDescreen}, {m_chkUnsharp, m_cbUnsharp},     {m_chkDust, m_cbDust},
      {m_chkDenoise, m_cbDenoise},   {m_chkTextEnhancement, nullptr}, {m_chkBackground, m_btnBackground},
      {m_chkPunchHoles, m_cbHoles},  {m_chkEdge, m_btnEdge}};
  SettingsGrid rows({40, 200, 364, 160}, 24, kProcessingRowStep, 312);
  for (const Row& row : processing) {
    row.box->setGeometry(rows.Label());
    if (row.level != nullptr) row.level->setGeometry(rows.Field());
    rows.Next();
  }
  m_stHoles->setGeometry(264, 585, 100, 24);
  return kHeight;
}

void CScanSettingDlg::LoadUIText() {
  m_frScan->setTitle(UiText(96));
  FillList(m_cbMedia, {103, 104, 105});
  FillList(m_cbMode, {99, 100, 101});
  m_cbResolution->clear();
  m_frAdjust->setTitle(UiText(115));
  m_chkAuto->setText(UiText(119));
  m_stProcessing->setText(UiText(120));
  m_chkDeskew->setText(UiText(121));
  m_chkColorMatch->setText(UiText(122));
  m_chkAutoLevel->setText(UiText(6));
  m_chkColorRestoration->setText(UiText(124));
  m_chkDescreen->setText(UiText(125));
  FillList(m_cbDescreen, {126, 127, 128, 129});
  m_chkUnsharp->setText(UiText(133));
  m_chkDust->setText(UiText(134));
  m_chkDenoise->setText(UiText(135));
  for (QComboBox* levels : {m_cbUnsharp, m_cbDust, m_cbDenoise}) FillList(levels, {130, 131, 132});
  m_chkTextEnhancement->setText(UiText(136));
  m_chkBackground->setText(UiText(137));
  m_btnBackground->setText(UiText(138));
  m_chkPunchHoles->setText(UiText(141));
  m_stHoles->setText(UiText(142));
  FillList(m_cbHoles, {143, 144, 22});
  m_chkEdge->setText(UiText(145));
  m_btnEdge->setText(UiText(138));
  for (QPushButton* button : {m_btnBackground, m_btnEdge}) SetFittedTip(button);
  // Runs after all texts are set, so each check box caption is fitted into the room measured to
  // its right.
  for (QCheckBox* box : findChildren<QCheckBox*>()) SetBoxCaption(box, box->text(), RoomRightOf(box), kProcessingRowStep);
}

// A check box's caption may take the row up to the next control shown on it, or to its frame's
// edge.
int CScanSettingDlg::RoomRightOf(const QWidget* box) const {
  // Starts from the scan frame's right edge less the gap. Any visible direct child that begins
  // further right and overlaps the box vertically pulls the limit to its own left edge less the
  // gap; the result is the width from the box's x.
  int right = m_frScan->geometry().right() - SettingsGrid::kCaptionGap;
  for (const QWidget* other : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect at = other->geometry();
    if (other != box && !other->isHidden() && at.left() > box->x() && at.top() < box->geometry().bottom() && at.bottom() > box->y())
      right = std::min(right, at.left() - SettingsGrid::kCaptionGap);
  }
  return right - box->x();
}

void CScanSettingDlg::FillScanSourceList() {
  CHLDObject* hld = CHLDObject::GetInstance();
  int count = -1;
  // When the backend has no procedure, the list keeps its old items and the source is not set.
  if (hld->GetScanSourceCount(&count) == CFG_ERR_NO_PROC) return;
  m_cbSource->clear();
  for (int i = 0; i < count; ++i) {
    char16_t name[kSourceNameChars] = {};
    hld->GetScanSource(i, name);
    // Forces termination whatever the backend wrote.
    name[kSourceNameChars - 1] = u'\0';
    m_cbSource->addItem(QString::fromUtf16(name));
  }
  // If the count query leaves -1, no item is added and source 0 is chosen. A stored index out of
  // range also falls back to 0, and the backend gets the same source the list shows.
  const bool bStored = m_cfg.nScanSource >= 0 && m_cfg.nScanSource < count;
  hld->SetScanSource(bStored ? m_cfg.nScanSource : 0);
  m_cbSource->setCurrentIndex(bStored ? m_cfg.nScanSource : 0);
}

void CScanSettingDlg::FillScanSizeList() {
  CHLDObject* hld = CHLDObject::GetInstance();
  int count = 0;
  // Same early return as the source list; the selection is set later by LoadLastSetting.
  if (hld->GetPaperSizeCount(&count) == CFG_ERR_NO_PROC) return;
  m_cbSize->clear();
  for (int i = 0; i < count; ++i) {
    char16_t name[kPaperNameChars];
    name[0] = u'\0';
    hld->GetPaperName(i, name);
    name[kPaperNameChars - 1] = u'\0';
    double left = 0, top = 0, right = 0, bottom = 0;
    const int sized = hld->GetPaperSize(i, &left, &top, &right, &bottom);
    m_cbSize->addItem(PaperItemText(i, QString::fromUtf16(name), sized, left, top, right, bottom));
  }
}

void CScanSettingDlg::FillResolutionList() {
  const int remembered = m_cbResolution->currentIndex();
  // Each item carries its dpi as data, so the previous choice is found again by value rather than
  // by position.
  const int rememberedDpi = remembered >= 0 ? m_cbResolution->itemData(remembered).toInt() : 0;
  m_cbResolution->clear();
  auto add = [this](const Resolution& r) { m_cbResolution->addItem(UiText(r.slot), r.dpi); };
  for (int i = 0; i < 3; ++i) add(kResolutions[i]);
  int maximum = 0;
  // 1200 and 2400 are offered only outside OCR mode and only when the backend answers the maximum
  // with 0.
  if (!m_bOCRMode && CHLDObject::GetInstance()->GetMaxResolution(&maximum) == 0) {
    const CCfgObject* cfg = CCfgObject::GetInstance();
    if (cfg->m_UIText[kSlot1200].nShow != 0) add(kResolutions[3]);
    const bool bBmp = FieldText(m_cfg.szFileFormat) == UiText(kBmpFormatSlot);
    // 2400 also needs the device maximum at least 2400, its caption shown and a file format other
    // than BMP.
    if (maximum >= 2400 && cfg->m_UIText[kSlot2400].nShow != 0 && !bBmp) add(kResolutions[4]);
  }
  if (RestoreUncutResolution() || remembered < 0) return;
  const int same = m_cbResolution->findData(rememberedDpi);
  // When the old dpi is gone, the index is clamped. For example, 2400 at index 4 with BMP chosen
  // leaves four items, so index 3 is selected, and that is 1200 when 1200 is offered.
  m_cbResolution->setCurrentIndex(same >= 0 ? same : std::min(remembered, m_cbResolution->count() - 1));
}

// The page was shown in OCR mode and lowered the stored resolution; once the mode is gone again
// (the window settles it after the page has loaded when the destination changes) and the user
// has not picked another resolution, the stored one comes back: nobody chose 600 dpi.
bool CScanSettingDlg::RestoreUncutResolution() {
  if (m_bOCRMode || m_nUncutResolution == 0) return false;
  const int offered = m_cbResolution->findData(m_nUncutResolution);
  if (offered < 0) return false;
  // The stored value returns to m_cfg and the pending value is cleared, so it comes back at most
  // once.
  m_cfg.nScanResolution = std::exchange(m_nUncutResolution, 0);
  m_cbResolution->setCurrentIndex(offered);
  UpdateDataSize();
  return true;
}

void CScanSettingDlg::InitSliders() {
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker quiet(m_slAdjust[i]);
    // Brightness and contrast span 0..200 through their offset; threshold spans 0..255 directly.
    m_slAdjust[i]->setRange(0, i == kThreshold ? 255 : 200);
  }
  for (int i = 0; i < 3; ++i) ValidateEdit(static_cast<Adjustment>(i), true);
}

void CScanSettingDlg::LoadLastSetting() {
  SelectItem(m_cbSource, m_cfg.nScanSource);
  SelectItem(m_cbMedia, m_cfg.nScanMedia);
  SelectItem(m_cbMode, m_cfg.nScanMode);
  SelectItem(m_cbSize, m_cfg.nScanSize);
  m_nUncutResolution = 0;
  // In OCR mode a stored resolution above 600 becomes 600, and the stored value is kept for
  // RestoreUncutResolution; for example, 1200 leaves m_cfg at 600 with 1200 pending.
  if (m_bOCRMode && m_cfg.nScanResolution > 600) m_nUncutResolution = std::exchange(m_cfg.nScanResolution, 600);
  if (IsKnownResolution(m_cfg.nScanResolution)) {
    // A known resolution that the list does not offer leaves it without selection.
    m_cbResolution->setCurrentIndex(m_cbResolution->findData(m_cfg.nScanResolution));
  } else {
    // An unknown dpi selects the first item when there is one and logs.
    m_cbResolution->setCurrentIndex(m_cbResolution->count() > 0 ? 0 : -1);
    LogLine(LOG_INFO, kResolutionNotFound);
  }
  m_edDataSize->setText(FieldText(m_cfg.nDataSize));
  const int values[] = {m_cfg.nBrightness, m_cfg.nContrast, m_cfg.nThreshold};
  // Each setText runs that edit's change check, which sets its member and slider.
  for (int i = 0; i < 3; ++i) m_edAdjust[i]->setText(QString::number(values[i]));
  m_chkAuto->setChecked(m_cfg.bAutoThreshold != 0);
  m_chkDeskew->setChecked(m_cfg.bDeskew != 0);
  m_chkColorMatch->setChecked(m_cfg.bColorMatch != 0);
  m_chkAutoLevel->setChecked(m_cfg.bAutoLevel != 0);
  m_chkColorRestoration->setChecked(m_cfg.bColorRestoration != 0);
  m_chkDescreen->setChecked(m_cfg.bDescreen != 0);
  SelectItem(m_cbDescreen, m_cfg.szDescreenParam);
  m_chkUnsharp->setChecked(m_cfg.bUnsharpMask != 0);
  SelectItem(m_cbUnsharp, m_cfg.szUnsharpMaskParam);
  m_chkDust->setChecked(m_cfg.bDustRemovavl != 0);
  SelectItem(m_cbDust, m_cfg.szDustRemovavlParam);
  m_chkDenoise->setChecked(m_cfg.bDenoise != 0);
  SelectItem(m_cbDenoise, m_cfg.szDenoiseParam);
  m_chkTextEnhancement->setChecked(m_cfg.bTextEnhancement != 0);
  m_chkBackground->setChecked(m_cfg.bBackgroundColorSmoothing != 0);
  m_chkPunchHoles->setChecked(m_cfg.bPunchHolesRemoval != 0);
  SelectItem(m_cbHoles, m_cfg.nHoles);
  m_chkEdge->setChecked(m_cfg.bEdgeCorrection != 0);
}

// The edits keep only values their checks accepted in the members, so a text that is no
// whole number when the page is left stores the last accepted value.
void CScanSettingDlg::SaveLastSetting() {
  // Cleared first so that saving during OCR mode keeps the lowered value rather than bringing the
  // old one back later.
  m_nUncutResolution = 0;
  m_cfg.nScanSource = m_cbSource->currentIndex();
  m_cfg.nScanMedia = m_cbMedia->currentIndex();
  m_cfg.nScanMode = m_cbMode->currentIndex();
  m_cfg.nScanSize = m_cbSize->currentIndex();
  const int position = m_cbResolution->currentIndex();
  // With no selection, m_cfg keeps its earlier resolution and only a log line is written.
  if (position >= 0) {
    m_cfg.nScanResolution = m_cbResolution->itemData(position).toInt();
  } else {
    LogLine(LOG_INFO, kResolutionNotFound);
  }
  // The data-size text is stored as shown, cut to 255 units.
  CopyToField(m_cfg.nDataSize, m_edDataSize->text(), kDataSizeChars);
  m_cfg.nBrightness = m_nBrightness;
  m_cfg.nContrast = m_nContrast;
  m_cfg.nThreshold = m_nThreshold;
  m_cfg.bAutoThreshold = CheckState(m_chkAuto);
  m_cfg.bDeskew = CheckState(m_chkDeskew);
  m_cfg.bColorMatch = CheckState(m_chkColorMatch);
  m_cfg.bAutoLevel = CheckState(m_chkAutoLevel);
  m_cfg.bColorRestoration = CheckState(m_chkColorRestoration);
  m_cfg.bDescreen = CheckState(m_chkDescreen);
  m_cfg.szDescreenParam = m_cbDescreen->currentIndex();
  m_cfg.bUnsharpMask = CheckState(m_chkUnsharp);
  m_cfg.szUnsharpMaskParam = m_cbUnsharp->currentIndex();
  m_cfg.bDustRemovavl = CheckState(m_chkDust);
  m_cfg.szDustRemovavlParam = m_cbDust->currentIndex();
  m_cfg.bDenoise = CheckState(m_chkDenoise);
  m_cfg.szDenoiseParam = m_cbDenoise->currentIndex();
  m_cfg.bTextEnhancement = CheckState(m_chkTextEnhancement);
  m_cfg.bBackgroundColorSmoothing = CheckState(m_chkBackground);
  m_cfg.bPunchHolesRemoval = CheckState(m_chkPunchHoles);
  m_cfg.nHoles = m_cbHoles->currentIndex();
  m_cfg.bEdgeCorrection = CheckState(m_chkEdge);
}

int& CScanSettingDlg::Member(Adjustment edit) {
  switch (edit) {
    case kBrightness: return m_nBrightness;
    case kContrast: return m_nContrast;
    // Any value other than the first two maps to threshold.
    default: return m_nThreshold;
  }
}

void CScanSettingDlg::PlaceSlider(Adjustment edit) {
  const QSignalBlocker quiet(m_slAdjust[edit]);
  // Signals are blocked so that setting the slider does not run OnHScroll and rewrite the edits.
  m_slAdjust[edit]->setValue(Member(edit) + kEditRules[edit].sliderOffset);
}

// Setting a text that changed runs that edit's own change check before this returns.
void CScanSettingDlg::RewriteEdits() {
  for (int i = 0; i < 3; ++i) {
    const QString text = QString::number(Member(static_cast<Adjustment>(i)));
    // Only edits whose text differs are set, which avoids rerunning the checks of edits that
    // already agree.
    if (m_edAdjust[i]->text() != text) m_edAdjust[i]->setText(text);
  }
}

void CScanSettingDlg::ValidateEdit(Adjustment edit, bool bKillFocus) {
  const EditRule& rule = kEditRules[edit];
  const QString text = m_edAdjust[edit]->text();
  int& member = Member(edit);
  const int previous = member;
  // For text that is not a number, the member stays and the slider is not moved; the rule for this
  // notification decides whether the edits are rewritten before the code is reported.
  if (!IsNumberText(text)) {
    const NotNumber action = bKillFocus ? rule.onKillFocus : rule.onChange;
    if (action == NotNumber::kRewriteAndCode) RewriteEdits();
    m_reportStatus(kStatusNotAccepted, m_edAdjust[edit]);
    return;
  }
  // Out-of-range values restore the previous member. For example, contrast 150 returns to the old
  // value, rewrites the edits and reports; threshold 300 does the same without reporting.
  member = LeadingNumber(text);
  if (member < rule.minimum || member > rule.maximum) {
    member = previous;
    // The rewrite changes this edit's text, which reruns this check on the restored number before
    // returning.
    RewriteEdits();
    if (rule.codeWhenOutOfRange) m_reportStatus(kStatusNotAccepted, m_edAdjust[edit]);
  }
  PlaceSlider(edit);
}

void CScanSettingDlg::OnHScroll(QSlider* slider) {
  for (int i = 0; i < 3; ++i) {
    // The offset is removed, so contrast slider 150 sets 50; the rewritten edits then run their
    // change checks, which place the sliders again.
    if (slider == m_slAdjust[i]) Member(static_cast<Adjustment>(i)) = slider->value() - kEditRules[i].sliderOffset;
  }
  RewriteEdits();
}

void CScanSettingDlg::EnableRow(Adjustment edit, bool bEnable) {
  m_stAdjust[edit]->setEnabled(bEnable);
  m_slAdjust[edit]->setEnabled(bEnable);
  m_edAdjust[edit]->setEnabled(bEnable);
}

void CScanSettingDlg::ClearAndDisable(QCheckBox* box) {
  box->setChecked(false);
  box->setEnabled(false);
}

void CScanSettingDlg::OnCbnSelchangeScanMode() {
  const int mode = m_cbMode->currentIndex();
  // Indexes outside 0..2, such as -1 with no selection, change no enabling and only refresh the
  // data size.
  if (mode >= 0 && mode <= 2) {
    const bool bLevels = mode < 2;  // colour or grey, not black and white
    EnableRow(kBrightness, bLevels);
    EnableRow(kContrast, bLevels);
    // In black and white the threshold row is enabled first, and OnBnClickedAuto may then disable
    // its slider and edit again, so this order matters.
    EnableRow(kThreshold, !bLevels);
    m_chkAuto->setEnabled(!bLevels);
    if (!bLevels) OnBnClickedAuto();
    m_chkColorRestoration->setEnabled(mode == 0);
    if (mode != 0) m_chkColorRestoration->setChecked(false);
    for (QCheckBox* box : {m_chkUnsharp, m_chkDust, m_chkAutoLevel, m_chkBackground, m_chkDescreen}) {
      box->setEnabled(bLevels);
      // Features that need levels are cleared and disabled in black and white; their level
      // controls are not re-enabled here when levels return, since the boxes are unchecked.
      if (!bLevels) box->setChecked(false);
    }
    if (!bLevels) {
      m_cbUnsharp->setEnabled(false);
      m_cbDust->setEnabled(false);
      m_btnBackground->setEnabled(false);
    }
    m_cbMedia->setEnabled(bLevels);
    // Denoise is offered only in black and white and is cleared in the other modes.
    m_chkDenoise->setEnabled(!bLevels);
    if (bLevels) {
      m_chkDenoise->setChecked(false);
      m_cbDenoise->setEnabled(false);
    }
  }
  UpdateDataSize();
}

void CScanSettingDlg::OnCbnSelchangeScanSize() {
  m_chkDeskew->setEnabled(false);
  // Deskew is never user-editable here; it follows whether the first paper size is chosen.
  m_chkDeskew->setChecked(m_cbSize->currentIndex() == 0);
  UpdateDataSize();
}

void CScanSettingDlg::OnBnClickedAuto() {
  const bool bManual = !m_chkAuto->isChecked();
  // Only the slider and edit follow the auto box; the threshold caption keeps the state EnableRow
  // gave it.
  m_slAdjust[kThreshold]->setEnabled(bManual);
  m_edAdjust[kThreshold]->setEnabled(bManual);
}

void CScanSettingDlg::LevelCheck(QCheckBox* box, QWidget* level) { level->setEnabled(box->isChecked()); }

void CScanSettingDlg::UpdateImageProcessingState() {
  LevelCheck(m_chkDescreen, m_cbDescreen);
  LevelCheck(m_chkUnsharp, m_cbUnsharp);
  LevelCheck(m_chkDust, m_cbDust);
  LevelCheck(m_chkDenoise, m_cbDenoise);
  LevelCheck(m_chkBackground, m_btnBackground);
  LevelCheck(m_chkPunchHoles, m_cbHoles);
  LevelCheck(m_chkEdge, m_btnEdge);
}

float CScanSettingDlg::GetDataSize() {
  const QString mode = m_cbMode->currentText();
  int bytes = 0;
  // Bytes per pixel are chosen by the mode's caption: slots 100 and 101 give 1 and slot 99 gives
  // 3; any other caption leaves 0, which makes the estimate 0.
  if (mode == UiText(100) || mode == UiText(101)) {
    bytes = 1;
  } else if (mode == UiText(99)) {
    bytes = 3;
  }
  const int position = m_cbResolution->currentIndex();
  if (position < 0) {
    LogLine(LOG_INFO, "CDestinationDlg: GetDataSize 没有找到Resolution对应值");
    return 0;
  }
  const int dpi = m_cbResolution->itemData(position).toInt();
  double left = 0, top = 0, right = 0, bottom = 0;
  // A paper the backend cannot size gives 0 and a log line, like a missing resolution.
  if (CHLDObject::GetInstance()->GetPaperSize(m_cbSize->currentIndex(), &left, &top, &right, &bottom) != 0) {
    LogLine(LOG_INFO, "CDestinationDlg: GetDataSize 没有找到GetPaperSize对应值");
    return 0;
  }
  return EstimateDataSize(dpi, right - left, bottom - top, bytes);
}

void CScanSettingDlg::UpdateDataSize() {
  // The first paper size shows a fixed caption instead of an estimate.
  if (m_cbSize->currentIndex() == 0) {
    m_edDataSize->setText(UiText(kFirstPaperSlot));
    return;
  }
  const float estimate = GetDataSize();
  // An estimate of 0 leaves the field's previous text unchanged.
  if (estimate == 0.0f) return;
  // Two decimals with an MB suffix, e.g. 24.89MB.
  m_edDataSize->setText(QString::asprintf("%.2fMB", estimate));
}

void CScanSettingDlg::OnBnClickedBackgroundSettings() {
  // The dialog works on m_cfg directly and lives on the stack; the pointer is valid only while
  // exec runs and is cleared afterwards.
  CBackColSmtDlg dialog(m_cfg);
  m_pBackColSmtDlg = &dialog;
  dialog.exec();
  m_pBackColSmtDlg = nullptr;
}

void CScanSettingDlg::OnBnClickedEdgeSettings() {
  // Same pattern as the background dialog, so CloseSubDialogs can reach it while it is open.
  CEdgeCrt dialog(m_cfg);
  m_pEdgeCrt = &dialog;
  dialog.exec();
  m_pEdgeCrt = nullptr;
}

bool CScanSettingDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    for (int i = 0; i < 3; ++i) {
      // Losing focus runs the kill-focus rule of that edit; the event is still passed on to the
      // base filter.
      if (watched == m_edAdjust[i]) ValidateEdit(static_cast<Adjustment>(i), true);
    }
  }
  return CSettingPage::eventFilter(watched, event);
}

// Enter and Escape stay in the page, so that neither closes the settings window.
void CScanSettingDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: CSettingPage::keyPressEvent(event);
  }
}
