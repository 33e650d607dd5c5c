/*
 * A 48 x 48 frameless tool window that takes no focus, painting either a PNG read from the skin
 * folder or a stored icon; each setter picks the mode and asks for a repaint.
 */
#include "widgets/CShowPicDlg.h"

#include "widgets/UiEnv.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

CShowPicDlg::CShowPicDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  // Transparent PNG pixels let what lies beneath show through.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kSize, kSize);
}

void CShowPicDlg::SetPicture(const QString& fileName) {
  m_strPicPath = SkinFolder() + fileName;
  m_bShowPng = true;
  update();
}

void CShowPicDlg::SetPicIcon(const QIcon& icon) {
  m_hPicIcon = icon;
  m_bShowPng = false;
  update();
}

void CShowPicDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!m_bShowPng) {
    PaintIcon(painter);
    return;
  }
  // The file is read on every paint; an unreadable one leaves the window empty.
  const QImage image(m_strPicPath);
  if (!image.isNull()) painter.drawImage(QPoint(0, 0), image);
}

// The icon's largest picture is drawn stretched, so a small icon is enlarged to the window.
void CShowPicDlg::PaintIcon(QPainter& painter) const {
  if (m_hPicIcon.isNull()) return;
  const QList<QSize> sizes = m_hPicIcon.availableSizes();
  QSize source(kSize, kSize);
  if (!sizes.isEmpty()) {
    // Largest by area: of 16 x 16, 32 x 32 and 48 x 48 it takes 48 x 48; without listed sizes it
    // asks for 48 x 48.
    source = *std::max_element(sizes.begin(), sizes.end(),
                               [](QSize a, QSize b) { return a.width() * a.height() < b.width() * b.height(); });
  }
  const QPixmap pixmap = m_hPicIcon.pixmap(source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRect(0, 0, kSize, kSize), pixmap);
}
