/*
 * Hands a left press strictly inside the top captionHeight pixels to the system's window move;
 * rows 0 and captionHeight don't count.
 */
#include "CaptionDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool StartCaptionDrag(QWidget& window, const QMouseEvent& event, int captionHeight) {
  const int y = event.position().toPoint().y();
  if (event.button() != Qt::LeftButton || y <= 0 || y >= captionHeight || window.windowHandle() == nullptr) {
    return false;
  }
  window.windowHandle()->startSystemMove();
  return true;
}
