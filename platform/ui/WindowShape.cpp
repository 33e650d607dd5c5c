/*
 * Rounds a window's outline with a polygon mask, and lets a left press in the top strip hand the
 * move to the window system.
 */
#include "WindowShape.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <QWindow>

void SetRoundRegion(QWidget* window, int ellipseWidth, int ellipseHeight) {
  QPainterPath path;
  // addRoundedRect takes corner radii, so the ellipse sizes are halved: 20 x 20 gives a radius of
  // 10.
  path.addRoundedRect(QRectF(0, 0, window->width(), window->height()), ellipseWidth / 2.0, ellipseHeight / 2.0);
  window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

bool IsCaptionPoint(int y, int captionHeight) { return y > 0 && y < captionHeight; }

bool DragByCaption(QWidget* window, QMouseEvent* event, int captionHeight) {
  if (event->button() != Qt::LeftButton || !IsCaptionPoint(event->position().toPoint().y(), captionHeight)) {
    return false;
  }
  QWindow* handle = window->windowHandle();
  // Without a native window handle, nothing moves and the press is left to the caller.
  return handle != nullptr && handle->startSystemMove();
}
