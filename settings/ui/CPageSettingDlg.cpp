/*
 * Builds the page settings page from controls with fixed ids, lays them out on a settings grid and
 * moves values between them and the job record. LoadFromRecord reloads texts, lays out again,
 * fills the controls from the record and then runs the blank-page handler, in that order. The
 * two-side merge, blank-page and multi-feed rows are laid out and shown only when the hardware
 * layer reports a scanner type other than 0. SaveToRecord stores every control, hidden ones
 * included, so for type 0 the record gets the reset values LoadLastSetting put in them.
 */
#include "CPageSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "CHLDObject.h"
#include "PageControls.h"
#include "SettingsGrid.h"
#include "widgets/UiEnv.h"

namespace {

// The rows: captions 100 wide, a row every 32 pixels.
constexpr int kLabelWidth = 100;
constexpr int kRowHeight = 24;
constexpr int kRowStep = 32;
constexpr int kPageWidth = 612;

}  // namespace

// All controls are created in the initialiser list, so WatchChildren in the body runs when every
// child already exists.
CPageSettingDlg::CPageSettingDlg(ButtonCfg& record, QWidget* view)
    : CSettingPage(record, view),
      m_frPage(MakeFrame(this, 1001)),
      m_stRotation(MakeLabel(this, 1002)),
      m_cbRotation(MakeList(this, 1006)),
      m_stMirror(MakeLabel(this, 1007)),
      m_cbMirror(MakeList(this, 1036)),
      m_stTwoMerge(MakeLabel(this, 1011)),
      m_cbTwoMerge(MakeList(this, 1037)),
      m_chkInvert(MakeCheck(this, 1041)),
      m_chkBlankPage(MakeCheck(this, 1042)),
      m_slBlankPage(MakeSlider(this, 1040)),
      m_stLevels{MakeLabel(this, 1013), MakeLabel(this, 1014), MakeLabel(this, 1015)},
      m_frDetection(MakeFrame(this, 1016)),
      m_chkDetection(MakeCheck(this, 1043)),
      m_pWheelGuard(new WheelGuard(this)) {
  setObjectName(QStringLiteral("201"));
  hide();
  resize(kPageWidth, kHeight);
  m_stLevels[1]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_stLevels[2]->setAlignment(Qt::AlignRight | Qt::AlignTop);
  m_stLevels[0]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_pWheelGuard->WatchChildren(this);
  // clicked fires only on a user click, not on setChecked, which is why LoadFromRecord calls the
  // handler itself after loading.
  connect(m_chkBlankPage, &QCheckBox::clicked, this, [this] { OnBnClickedBlankPage(); });
  LayoutControls();
}

void CPageSettingDlg::LoadFromRecord() {
  LoadUIText();
  LayoutControls();
  LoadLastSetting();
  // setChecked in LoadLastSetting emits no clicked signal, so the slider and the level labels are
  // brought in line with the check box here.
  OnBnClickedBlankPage();
}

void CPageSettingDlg::SaveToRecord() { SaveLastSetting(); }

// The type starts at -1, so when the query leaves it unset the page treats the device as a scanner
// with rows.
int CPageSettingDlg::ScannerType() {
  int type = -1;
  CHLDObject::GetInstance()->GetScannerType(&type);
  return type;
}

void CPageSettingDlg::LayoutControls() {
  m_frPage->setGeometry(10, 17, 592, 228);
  SettingsGrid grid(SettingsGrid::PageColumns(kLabelWidth), kRowHeight, kRowStep, 40);
  grid.Row(m_stRotation, UiText(156), m_cbRotation);
  grid.Row(m_stMirror, UiText(165), m_cbMirror);
  // For type 0 the merge row is skipped and does not advance the grid, so every later row moves up
  // one step.
  if (ScannerType() != 0) grid.Row(m_stTwoMerge, UiText(168), m_cbTwoMerge);
  // The row has no field: its caption may take the field's room too.
  m_chkInvert->setGeometry(QRect(grid.Label().topLeft(), grid.Field().bottomRight()));
  SetBoxCaption(m_chkInvert, UiText(169), m_chkInvert->width());
  grid.Next();
  m_chkBlankPage->setGeometry(grid.Label(200));
  // The caption may run from its own x up to where the slider begins.
  SetBoxCaption(m_chkBlankPage, UiText(170), grid.Slider().x() - grid.Label().x());
  m_slBlankPage->setGeometry(grid.Slider());
  {
    // setRange can clamp the current value and emit valueChanged; the blocker keeps that silent.
    // The range 1 to 3 matches the three level labels placed under the slider.
    const QSignalBlocker quiet(m_slBlankPage);
    m_slBlankPage->setRange(1, 3);
  }
  grid.Next(25);
  // Left, middle and right thirds of the field column; the label alignments set in the constructor
  // follow the same order.
  for (int i = 0; i < 3; ++i) m_stLevels[i]->setGeometry(grid.FieldThird(i));
  m_frDetection->setGeometry(10, 251, 592, 100);
  m_chkDetection->setGeometry(30, 274, 340, kRowHeight);
  // Up to the frame's inner edge.
  SetBoxCaption(m_chkDetection, UiText(172), m_frDetection->geometry().right() - 8 - m_chkDetection->x());
}

void CPageSettingDlg::LoadUIText() {
  m_frPage->setTitle(UiText(32));
  // The stored record value is the list index, so the order of these slots is the order of the
  // values.
  FillList(m_cbRotation, {161, 157, 158, 159});
  FillList(m_cbMirror, {161, 166, 167});
  FillList(m_cbTwoMerge, {161, 162, 163, 164});
  // The three level labels take consecutive slots 62, 63 and 64.
  for (int i = 0; i < 3; ++i) m_stLevels[i]->setText(UiText(62 + i));
  m_frDetection->setTitle(UiText(171));
}

void CPageSettingDlg::ShowScannerRows(bool bShow) {
  for (QWidget* control :
       {static_cast<QWidget*>(m_stTwoMerge), static_cast<QWidget*>(m_cbTwoMerge), static_cast<QWidget*>(m_chkBlankPage),
        static_cast<QWidget*>(m_slBlankPage), static_cast<QWidget*>(m_stLevels[0]),
        static_cast<QWidget*>(m_stLevels[1]), static_cast<QWidget*>(m_stLevels[2]),
        static_cast<QWidget*>(m_chkDetection), static_cast<QWidget*>(m_frDetection)}) {
    control->setVisible(bShow);
  }
}

void CPageSettingDlg::LoadLastSetting() {
  SelectItem(m_cbRotation, m_cfg.nRotation);
  SelectItem(m_cbMirror, m_cfg.nMirror);
  m_chkInvert->setChecked(m_cfg.bInvert != 0);
  // Asked again on each load instead of kept, so the rows follow the scanner present at that time.
  const bool bScannerRows = ScannerType() != 0;
  ShowScannerRows(bScannerRows);
  // The blocker lives until the end of the function and keeps the slider's setValue from emitting
  // signals.
  const QSignalBlocker quiet(m_slBlankPage);
  if (bScannerRows) {
    SelectItem(m_cbTwoMerge, m_cfg.nTwoMerge);
    m_chkBlankPage->setChecked(m_cfg.bBlankPageSen != 0);
    m_slBlankPage->setValue(m_cfg.nBlankPageSen);
    m_chkDetection->setChecked(m_cfg.bDetection != 0);
  } else {
    // The hidden rows get neutral values. The slider is left as it was here; because the box is
    // unchecked, the handler called after this puts it at 2.
    SelectItem(m_cbTwoMerge, 0);
    m_chkBlankPage->setChecked(false);
    m_chkDetection->setChecked(false);
  }
}

// With the box off, the slider and labels are disabled and the slider silently returns to 2, so a
// save with the box off always stores 2.
void CPageSettingDlg::OnBnClickedBlankPage() {
  const bool bOn = m_chkBlankPage->isChecked();
  m_slBlankPage->setEnabled(bOn);
  for (QLabel* label : m_stLevels) label->setEnabled(bOn);
  if (!bOn) {
    const QSignalBlocker quiet(m_slBlankPage);
    m_slBlankPage->setValue(2);
  }
}

// Indices and check states are stored as they stand, including those of rows hidden for type 0.
void CPageSettingDlg::SaveLastSetting() {
  m_cfg.nRotation = m_cbRotation->currentIndex();
  m_cfg.nMirror = m_cbMirror->currentIndex();
  m_cfg.nTwoMerge = m_cbTwoMerge->currentIndex();
  m_cfg.bInvert = CheckState(m_chkInvert);
  m_cfg.bBlankPageSen = CheckState(m_chkBlankPage);
  m_cfg.bDetection = CheckState(m_chkDetection);
  m_cfg.nBlankPageSen = m_slBlankPage->value();
}

// Enter and Escape stay in the page, so that neither closes the settings window.
void CPageSettingDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: CSettingPage::keyPressEvent(event);
  }
}
