/*
 * Runs the edge-correction dialog. The constructor builds and wires the controls once. Each time
 * the dialog is shown, it lays them out, loads the captions and copies the record's margins, unit
 * and fill choice into the controls. The four margins live in m_nUp to m_nRight, reached by index
 * through Margin. Typing in an edit runs OnEnChangeMargin, which clamps the value to
 * 0..kMaxMargin; while the lock is on, the upper edit's value is copied into the other three. The
 * fill radios set the fill flags, the preview and which margin controls are enabled. Only
 * OnBnClickedOk writes the record.
 */
#include "CEdgeCrt.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "widgets/CPngButton.h"
#include "StatusReport.h"
#include "PageControls.h"
#include "widgets/UiEnv.h"

namespace {

constexpr int kEditIds[4] = {1019, 1020, 1021, 1022};
constexpr int kLabelIds[4] = {1014, 1015, 1016, 1047};
constexpr int kLabelSlots[4] = {152, 153, 154, 155};

}  // namespace

CEdgeCrt::CEdgeCrt(ButtonCfg& record)
    : QDialog(nullptr),
      CMsgWindow(this),
      m_cfg(record),
      m_frOuter(MakeFrame(this, 1001)),
      m_frFill(MakeFrame(this, 1002)),
      m_stPreview(MakeLabel(this, 1011)),
      m_rbAuto(MakeRadio(this, 1067)),
      m_rbBlack(MakeRadio(this, 1068)),
      m_rbWhite(MakeRadio(this, 1069)),
      m_frMargins(MakeFrame(this, 1007)),
      m_stUnit(MakeLabel(this, 1013)),
      m_cbUnit(MakeList(this, 1006)),
      m_btnLock(new CPngButton(this)),
      m_btnOk(MakeButton(this, 1)),
      m_btnCancel(MakeButton(this, 2)) {
  setObjectName(QStringLiteral("205"));
  setFixedSize(kWidth, kHeight);
  m_stPreview->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_stPreview->setScaledContents(true);
  m_btnLock->setObjectName(QStringLiteral("1000"));
  m_btnOk->setDefault(true);
  m_btnOk->setAutoDefault(true);
  // Only digits can be typed, so an edit may be empty but never holds a sign. The one validator is
  // shared by all four edits.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (int i = 0; i < 4; ++i) {
    m_stMargins[i] = MakeLabel(this, kLabelIds[i]);
    m_edMargins[i] = MakeEdit(this, kEditIds[i]);
    m_edMargins[i]->setValidator(digits);
    // Each edit passes its own index (0 up to 3 right), so one handler serves all four. It also
    // runs when the code itself sets the text.
    connect(m_edMargins[i], &QLineEdit::textChanged, this, [this, i] { OnEnChangeMargin(i); });
  }
  (new WheelGuard(this))->WatchChildren(this);
  connect(m_rbAuto, &QRadioButton::clicked, this, [this] { OnBnClickedAuto(); });
  connect(m_rbBlack, &QRadioButton::clicked, this, [this] { OnBnClickedBlack(); });
  connect(m_rbWhite, &QRadioButton::clicked, this, [this] { OnBnClickedWhite(); });
  connect(m_btnLock, &QPushButton::clicked, this, [this] { OnBnClickedLock(); });
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  // Cancel rejects without touching the record.
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CEdgeCrt::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Captions load before the record because LoadSetting selects a unit row, which exists only
  // after LoadUIText refills the list. Loading on every show drops whatever a cancelled earlier
  // showing left in the controls.
  LayoutControls();
  LoadUIText();
  LoadSetting();
}

void CEdgeCrt::LayoutControls() {
  m_frOuter->setGeometry(10, 10, 440, 145);
  m_frFill->setGeometry(18, 18, 208, 129);
  m_frMargins->setGeometry(234, 18, 208, 129);
  m_stPreview->setGeometry(40, 34, 79, 100);
  m_rbAuto->setGeometry(135, 34, 79, 20);
  m_rbBlack->setGeometry(135, 70, 79, 20);
  m_rbWhite->setGeometry(135, 106, 79, 20);
  // The labels take the room the longest captions of the languages need ("Единицы:",
  // "Справа"); the edits hold three digits.
  m_stUnit->setGeometry(242, 36, 70, 20);
  m_cbUnit->setGeometry(314, 36, 122, 20);
  const QPoint labels[4] = {{242, 72}, {330, 72}, {242, 108}, {330, 108}};
  for (int i = 0; i < 4; ++i) {
    m_stMargins[i]->setGeometry(QRect(labels[i], QSize(50, 20)));
    // Each edit sits 50 pixels right of its label, in the same row.
    m_edMargins[i]->setGeometry(QRect(labels[i] + QPoint(50, 0), QSize(34, 20)));
  }
  m_btnLock->setGeometry(416, 82, 20, 40);
  m_btnOk->setGeometry(324, 175, 120, 20);
  m_btnCancel->setGeometry(196, 175, 120, 20);
}

void CEdgeCrt::LoadUIText() {
  setWindowTitle(UiText(145));
  m_frFill->setTitle(UiText(146));
  m_rbAuto->setText(UiText(119));
  m_rbBlack->setText(UiText(147));
  m_rbWhite->setText(UiText(148));
  m_frMargins->setTitle(UiText(149));
  SetElidedText(m_stUnit, UiText(150));
  // The unit list is rebuilt with a single row each time, so showing the dialog again adds no
  // duplicate.
  m_cbUnit->clear();
  m_cbUnit->addItem(UiText(114));
  for (int i = 0; i < 4; ++i) SetElidedText(m_stMargins[i], UiText(kLabelSlots[i]));
  for (QRadioButton* radio : {m_rbAuto, m_rbBlack, m_rbWhite}) SetFittedTip(radio);
  m_btnOk->setText(UiText(36));
  m_btnCancel->setText(UiText(35));
}

void CEdgeCrt::LoadSetting() {
  m_nUp = m_cfg.nFiledAreaUp;
  m_nDown = m_cfg.nFiledAreaDown;
  m_nLeft = m_cfg.nFiledAreaLeft;
  m_nRight = m_cfg.nFiledAreaRight;
  RewriteEdits();
  SelectItem(m_cbUnit, m_cfg.nFileAreaUnit);
  // The lock starts on only when all four stored margins are equal: 5,5,5,5 loads locked, while
  // 5,5,5,6 loads unlocked.
  m_bLock = m_nUp == m_nDown && m_nUp == m_nLeft && m_nUp == m_nRight;
  UpdateLockState();
  RewriteEdits();
  // Auto wins over black, and black over white, when several flags are set. With none set, no
  // radio is checked.
  if (m_cfg.bFliedColorAuto != 0) {
    OnBnClickedAuto();
  } else if (m_cfg.bFliedColorBlack != 0) {
    OnBnClickedBlack();
  } else if (m_cfg.bFliedColorWhite != 0) {
    OnBnClickedWhite();
  }
}

// Indices 0, 1 and 2 give up, down and left. Any other index, not only 3, gives the right margin,
// so a reference always comes back.
int& CEdgeCrt::Margin(int nMargin) {
  switch (nMargin) {
    case 0: return m_nUp;
    case 1: return m_nDown;
    case 2: return m_nLeft;
    default: return m_nRight;
  }
}

// Setting a text that changed runs that edit's change check before this returns.
void CEdgeCrt::RewriteEdits() {
  for (int i = 0; i < 4; ++i) {
    const QString text = QString::number(Margin(i));
    if (m_edMargins[i]->text() != text) m_edMargins[i]->setText(text);
  }
}

int CEdgeCrt::UpperEditValue() const {
  const QString text = m_edMargins[0]->text();
  // A text that is not a whole integer, an empty edit included, counts as 0.
  return IsWholeInteger(text) ? text.trimmed().toInt() : 0;
}

void CEdgeCrt::SetLockImages(const QString& normal, const QString& pressed) {
  // An empty image rectangle makes the button take the size of its new image.
  m_btnLock->m_rcImage = QRect();
  const QString skin = SkinFolder();
  m_btnLock->SetImages(Handle(), 1, skin + normal, skin + normal, skin + pressed);
  m_btnLock->update();
}

void CEdgeCrt::UpdateLockState() {
  SetLockImages(m_bLock ? QStringLiteral("Lock.png") : QStringLiteral("Unlock.png"),
                m_bLock ? QStringLiteral("Lock.png") : QStringLiteral("Unlock.png"));
  if (m_bLock) {
    const QString upper = QString::number(UpperEditValue());
    // When locked, the three other edits take the upper edit's value, so an upper 7 makes all four
    // show 7. Each setText reruns that edit's change handler, which stores the value in its
    // margin.
    for (int i = 1; i < 4; ++i) m_edMargins[i]->setText(upper);
  }
  // The upper edit stays enabled either way, since it drives the others while locked.
  for (int i = 1; i < 4; ++i) {
    m_stMargins[i]->setEnabled(!m_bLock);
    m_edMargins[i]->setEnabled(!m_bLock);
  }
}

void CEdgeCrt::EnableMarginControls(bool bEnable) {
  m_stUnit->setEnabled(bEnable);
  m_cbUnit->setEnabled(bEnable);
  for (int i = 0; i < 4; ++i) {
    m_stMargins[i]->setEnabled(bEnable);
    m_edMargins[i]->setEnabled(bEnable);
  }
  m_btnLock->setEnabled(bEnable);
}

void CEdgeCrt::OnBnClickedAuto() {
  m_rbAuto->setChecked(true);
  // Automatic fill sets every margin to the maximum and disables all margin controls. The lock
  // flag is kept and only its picture turns gray, so choosing black or white later restores the
  // lock as it was.
  for (int i = 0; i < 4; ++i) Margin(i) = kMaxMargin;
  RewriteEdits();
  UpdatePreview();
  if (m_bLock) {
    SetLockImages(QStringLiteral("Lock gray out.png"), QStringLiteral("Lock gray out.png"));
  } else {
    SetLockImages(QStringLiteral("Unlock gray out.png"), QStringLiteral("Lock gray out.png"));
  }
  EnableMarginControls(false);
}

void CEdgeCrt::OnBnClickedBlack() {
  m_rbBlack->setChecked(true);
  // Controls are enabled before UpdateLockState so that, when locked, it can disable the three
  // dependent rows again.
  EnableMarginControls(true);
  m_bFillBlack = true;
  m_bFillWhite = false;
  UpdatePreview();
  UpdateLockState();
}

void CEdgeCrt::OnBnClickedWhite() {
  m_rbWhite->setChecked(true);
  EnableMarginControls(true);
  m_bFillWhite = true;
  m_bFillBlack = false;
  UpdatePreview();
  UpdateLockState();
}

void CEdgeCrt::OnBnClickedLock() {
  m_bLock = !m_bLock;
  UpdateLockState();
}

// The preview is named after the border it pairs with: the black fill shows "white border.png".
void CEdgeCrt::UpdatePreview() {
  QPixmap picture;
  if (m_bFillBlack) picture.load(SkinFolder() + QStringLiteral("white border.png"));
  if (m_bFillWhite) picture.load(SkinFolder() + QStringLiteral("black border.png"));
  m_stPreview->setPixmap(picture);
}

void CEdgeCrt::OnEnChangeMargin(int nMargin) {
  const QString text = m_edMargins[nMargin]->text();
  // Text that IsNumberText rejects leaves the stored margin at its last value.
  if (IsNumberText(text)) {
    int& margin = Margin(nMargin);
    margin = LeadingNumber(text);
    // Out-of-range values snap to the maximum: typing 35 stores 20 and rewrites the edits. The
    // changed text then reruns this handler once with 20, which is in range.
    if (margin < 0 || margin > kMaxMargin) {
      margin = kMaxMargin;
      RewriteEdits();
    }
  }
  // While locked, a change to the upper margin is mirrored into the other three; an unreadable
  // upper text is mirrored as 0.
  if (nMargin == 0 && m_bLock) {
    const QString upper = QString::number(UpperEditValue());
    for (int i = 1; i < 4; ++i) m_edMargins[i]->setText(upper);
  }
}

void CEdgeCrt::OnBnClickedOk() {
  int values[4];
  // All four texts are checked before anything is written, so one bad entry leaves the record
  // untouched. Focus goes to the first edit that fails, for example an empty down edit.
  for (int i = 0; i < 4; ++i) {
    const QString text = m_edMargins[i]->text();
    if (!IsWholeInteger(text)) {
      ReportStatus(this, STATUS_NOT_AN_INTEGER);
      m_edMargins[i]->setFocus();
      return;
    }
    values[i] = text.trimmed().toInt();
  }
  m_nUp = values[0], m_nDown = values[1], m_nLeft = values[2], m_nRight = values[3];
  m_cfg.bFliedColorAuto = CheckState(m_rbAuto);
  m_cfg.bFliedColorBlack = CheckState(m_rbBlack);
  m_cfg.bFliedColorWhite = CheckState(m_rbWhite);
  // The unit is stored as the list's row index.
  m_cfg.nFileAreaUnit = m_cbUnit->currentIndex();
  m_cfg.nFiledAreaUp = m_nUp;
  m_cfg.nFiledAreaDown = m_nDown;
  m_cfg.nFiledAreaLeft = m_nLeft;
  m_cfg.nFiledAreaRight = m_nRight;
  accept();
}
