/*
 * Buffers drawing in a transparent image sized to the area at the device's pixel ratio and shifted
 * so callers keep target coordinates; the destructor copies it to the area's top-left. Printers,
 * and only printers, are drawn on directly.
 */
#include "widgets/CMemDC_new.h"

#include <QPaintDevice>

CMemDC_new::CMemDC_new(QPainter& target, const QRect& area)
    : m_target(target),
      m_area(area),
      m_offScreen(target.device() == nullptr || target.device()->devType() != QInternal::Printer) {
  if (!m_offScreen) return;
  const qreal ratio = target.device() != nullptr ? target.device()->devicePixelRatioF() : 1.0;
  m_image = QImage(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  m_image.setDevicePixelRatio(ratio);
  m_image.fill(Qt::transparent);
  m_painter = std::make_unique<QPainter>(&m_image);
  m_painter->setFont(target.font());
  m_painter->translate(-area.topLeft());
}

CMemDC_new::~CMemDC_new() {
  if (!m_offScreen) return;
  m_painter->end();
  m_target.drawImage(m_area.topLeft(), m_image);
}

QPainter& CMemDC_new::Painter() { return m_offScreen ? *m_painter : m_target; }
