// Off-screen drawing that reaches its target in one copy: paint through Painter(), and the
// finished picture is drawn onto the target when the object goes out of scope. A printer is
// drawn on directly, since it has no screen to flicker.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <memory>

class CMemDC_new {
 public:
  CMemDC_new(QPainter& target, const QRect& area);
  ~CMemDC_new();
  CMemDC_new(const CMemDC_new&) = delete;
  CMemDC_new& operator=(const CMemDC_new&) = delete;

  // Draws in the target's coordinates.
  QPainter& Painter();
  bool IsOffScreen() const { return m_offScreen; }

 private:
  QPainter& m_target;
  QRect m_area;
  bool m_offScreen;
  QImage m_image;
  std::unique_ptr<QPainter> m_painter;
};
