/*
 * Builds the wide model panel: a combo with OK and Cancel placed from the panel's right and bottom
 * edges, a skin cut on the first paint, and a host window that follows every move. Choosing the
 * first model hides this panel, shrinks the host and asks for the event panel at the same spot.
 */
#include "CZvScanTDlg.h"

#include "widgets/UiEnv.h"
#include "WindowShape.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

CZvScanTDlg::CZvScanTDlg(QWidget* host)
    : QDialog(host, Qt::Dialog | Qt::FramelessWindowHint),
      m_cbModel(new QComboBox(this)),
      m_btnOk(new QPushButton(this)),
      m_btnCancel(new QPushButton(this)) {
  m_cbModel->setObjectName("1006");
  m_btnOk->setObjectName("IDOK");
  m_btnCancel->setObjectName("IDCANCEL");
  setGeometry(0, 0, kWidth, kHeight);
  // The controls are right-aligned: the combo spans x 456 to 746, and OK (532 to 632) and Cancel
  // (646 to 746) sit at y 156, 36 above the bottom.
  m_cbModel->setGeometry(kWidth - 306, 34, 290, 20);
  m_btnOk->setGeometry(kWidth - 230, kHeight - 36, 100, 24);
  m_btnCancel->setGeometry(kWidth - 116, kHeight - 36, 100, 24);
  SetRoundRegion(25, 25);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // activated comes only from the user's choice, so SelectModel's setCurrentIndex emits no
  // ModelSelected.
  connect(m_cbModel, &QComboBox::activated, this, [this](int index) { OnCbnSelchangeModel(index); });
}

void CZvScanTDlg::SelectModel(int index) { m_cbModel->setCurrentIndex(index); }

void CZvScanTDlg::SetRoundRegion(int cornerWidth, int cornerHeight) {
  ::SetRoundRegion(this, cornerWidth, cornerHeight);
}

void CZvScanTDlg::showEvent(QShowEvent* event) {
  m_btnOk->setText(UiText(36));
  m_btnCancel->setText(UiText(35));
  QDialog::showEvent(event);
}

// The skin is cut once into the panel's own picture; later paints only copy it.
void CZvScanTDlg::InitBackground() {
  m_background = CutSkin(QStringLiteral("Event Panel_774x226.png"), size(), palette().color(QPalette::Window),
                         QPoint(kHostOffsetX, kHostOffsetY));
  m_bBackgroundPending = false;
}

void CZvScanTDlg::paintEvent(QPaintEvent*) {
  if (m_bBackgroundPending) InitBackground();
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_background);
}

void CZvScanTDlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (QWidget* host = parentWidget()) {
    // The host keeps the frame offset: a panel at (100, 200) puts the host's 774 x 226 skin at
    // (94, 175).
    host->setGeometry(x() - kHostOffsetX, y() - kHostOffsetY, 774, 226);
  }
}

void CZvScanTDlg::mousePressEvent(QMouseEvent* event) {
  if (!DragByCaption(this, event, kSkinCaptionHeight)) QDialog::mousePressEvent(event);
}

void CZvScanTDlg::OnCbnSelchangeModel(int index) {
  emit ModelSelected(index);
  // Every choice is reported, but only index 0 swaps this panel for the event panel.
  if (index != 0) return;
  hide();
  if (QWidget* host = parentWidget()) {
    host->setGeometry(x() - kHostOffsetX, y() - kHostOffsetY, 474, 226);
    host->update();
  }
  emit ShowEventPanel(QRect(pos(), QSize(462, 192)));
}
