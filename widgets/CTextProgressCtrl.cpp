/*
 * A progress bar that keeps its own range, position and step, paints bar and remainder in its own
 * colours through an off-screen buffer, and writes the percentage in a colour that changes where
 * the text crosses the bar's edge. SetPos repaints only when the bar's width in pixels changes.
 */
#include "widgets/CTextProgressCtrl.h"

#include "widgets/CMemDC_new.h"

#include <QPainter>
#include <algorithm>

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QProgressBar(parent),
      m_crBar(ToColorRef(palette().color(QPalette::Highlight))),
      m_crBk(ToColorRef(palette().color(QPalette::Base))),
      m_crText(ToColorRef(palette().color(QPalette::Highlight))),
      m_crTextOverBar(ToColorRef(palette().color(QPalette::Base))) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetRange(int nLower, int nUpper) {
  m_nMin = nLower;
  m_nMax = nUpper;
}

int CTextProgressCtrl::SetPos(int nPos) {
  const int old = m_nPos;
  m_nPos = nPos;
  // An empty range has no bar to measure.
  if (m_nMax == m_nMin) return old;
  const int barWidth =
      static_cast<int>(width() * static_cast<double>(m_nPos - m_nMin) / static_cast<double>(m_nMax - m_nMin));
  if (barWidth != m_nBarWidth) {
    m_nBarWidth = barWidth;
    repaint();
  }
  return old;
}

int CTextProgressCtrl::OffsetPos(int n) { return SetPos(m_nPos + n); }

int CTextProgressCtrl::StepIt() { return SetPos(m_nPos + m_nStep); }

int CTextProgressCtrl::SetStep(int nStep) {
  m_nStep = nStep;
  return m_nStep;
}

void CTextProgressCtrl::SetShowText(bool bShow) {
  const int show = bShow ? 1 : 0;
  if (show == m_bShowText) return;
  m_bShowText = show;
  update();
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
  QProgressBar::resizeEvent(event);
  // No width equals -1, so the next SetPos repaints.
  m_nBarWidth = -1;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
  // An empty or reversed range paints nothing.
  if (m_nMin >= m_nMax) return;
  const double fraction = static_cast<double>(m_nPos - m_nMin) / static_cast<double>(m_nMax - m_nMin);
  QPainter screen(this);
  CMemDC_new memDC(screen, rect());
  QPainter& painter = memDC.Painter();
  const QRect client = rect();
  // A position outside the range is not clamped; only the rectangles stay inside the control.
  const int barPixels = std::clamp(static_cast<int>(client.width() * fraction), 0, client.width());
  const QRect bar(client.left(), client.top(), barPixels, client.height());
  const QRect rest(client.left() + barPixels, client.top(), client.width() - barPixels, client.height());
  painter.fillRect(bar, ToQColor(m_crBar));
  painter.fillRect(rest, ToQColor(m_crBk));
  if (m_bShowText == 0) return;
  // Truncated: a fraction of 0.675 shows 67%.
  const QString text = QString::asprintf("%d%%", static_cast<int>(fraction * 100));
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  // The text is drawn twice, each time clipped to one part, so a character on the edge takes both
  // colours.
  painter.setClipRect(bar);
  painter.setPen(ToQColor(m_crTextOverBar));
  painter.drawText(client, flags, text);
  painter.setClipRect(rest);
  painter.setPen(ToQColor(m_crText));
  painter.drawText(client, flags, text);
}
