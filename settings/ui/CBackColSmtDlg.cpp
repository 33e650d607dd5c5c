/*
 * Edits a record's background-colour choice: remove the colour or smooth it, with a three-step
 * level and a caption under each step. The constructor creates and wires the controls. Each show
 * loads the texts, places the controls, resets the level row and only then loads the record, so
 * the record's values win over those resets. Clicking a radio button checks it and enables the
 * level row only for smoothing. OK copies both radio states and the slider value into the record
 * and accepts; Cancel rejects without writing.
 */
#include "CBackColSmtDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "PageControls.h"
#include "widgets/UiEnv.h"

CBackColSmtDlg::CBackColSmtDlg(ButtonCfg& record)
    : QDialog(nullptr),
      CMsgWindow(this),
      m_cfg(record),
      m_frBox(MakeFrame(this, 1001)),
      m_rbRemove(MakeRadio(this, 1067)),
      m_rbSmooth(MakeRadio(this, 1068)),
      m_slLevel(MakeSlider(this, 1040)),
      m_stLevels{MakeLabel(this, 1002), MakeLabel(this, 1007), MakeLabel(this, 1011)},
      m_btnOk(MakeButton(this, 1)),
      m_btnCancel(MakeButton(this, 2)) {
  setObjectName(QStringLiteral("204"));
  setFixedSize(kWidth, kHeight);
  m_btnOk->setDefault(true);
  m_btnOk->setAutoDefault(true);
  m_slLevel->hide();
  m_stLevels[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_stLevels[1]->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  m_stLevels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* label : m_stLevels) label->hide();
  (new WheelGuard(this))->WatchChildren(this);
  connect(m_rbRemove, &QRadioButton::clicked, this, [this] { OnBnClickedRemoveColor(); });
  connect(m_rbSmooth, &QRadioButton::clicked, this, [this] { OnBnClickedSmoothing(); });
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CBackColSmtDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadUIText();
  LayoutControls();
  // Disabling puts the slider on 2, the middle step; LoadSetting then overwrites it with the
  // stored level.
  EnableLevel(false);
  LoadSetting();
}

void CBackColSmtDlg::LoadUIText() {
  setWindowTitle(UiText(137));
  m_rbRemove->setText(UiText(139));
  m_rbSmooth->setText(UiText(140));
  for (int i = 0; i < 3; ++i) m_stLevels[i]->setText(UiText(130 + i));
  m_btnOk->setText(UiText(36));
  m_btnCancel->setText(UiText(35));
}

void CBackColSmtDlg::LayoutControls() {
  m_frBox->setGeometry(10, 10, 390, 110);
  m_rbRemove->setGeometry(20, 20, 350, 20);
  m_rbSmooth->setGeometry(20, 50, 350, 20);
  SetFittedTip(m_rbRemove);
  SetFittedTip(m_rbSmooth);
  m_slLevel->setGeometry(25, 80, 357, 20);
  m_slLevel->setRange(1, 3);
  m_stLevels[0]->setGeometry(30, 100, 100, 15);
  m_stLevels[1]->setGeometry(153, 100, 100, 15);
  m_stLevels[2]->setGeometry(280, 100, 100, 15);
  m_btnOk->setGeometry(274, 137, 120, 20);
  m_btnCancel->setGeometry(146, 137, 120, 20);
}

void CBackColSmtDlg::EnableLevel(bool bEnable) {
  m_slLevel->setEnabled(bEnable);
  if (!bEnable) m_slLevel->setValue(2);
  for (QLabel* label : m_stLevels) label->setEnabled(bEnable);
}

void CBackColSmtDlg::LoadSetting() {
  // When both flags are set, remove wins; when neither is set, no radio button is checked and the
  // level row stays disabled.
  if (m_cfg.bRemoveColor != 0) {
    OnBnClickedRemoveColor();
  } else if (m_cfg.bSmoothing != 0) {
    OnBnClickedSmoothing();
  }
  // Set last, because EnableLevel(false) inside the click handler would reset the slider to 2. The
  // range set in LayoutControls already holds, so a stored level outside 1 to 3 is clamped to the
  // nearer end.
  m_slLevel->setValue(m_cfg.nSmoothingParam);
}

void CBackColSmtDlg::OnBnClickedRemoveColor() {
  m_rbRemove->setChecked(true);
  EnableLevel(false);
}

void CBackColSmtDlg::OnBnClickedSmoothing() {
  m_rbSmooth->setChecked(true);
  EnableLevel(true);
}

void CBackColSmtDlg::OnBnClickedOk() {
  m_cfg.bRemoveColor = CheckState(m_rbRemove);
  m_cfg.bSmoothing = CheckState(m_rbSmooth);
  m_cfg.nSmoothingParam = m_slLevel->value();
  accept();
}
