/*
 * Sends synthetic focus-out and wheel events straight to a widget rather than through the window
 * system, and reads a pixel from a fresh grab of the widget.
 */
#include "SettingsTestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QWheelEvent>

#include "PageControls.h"

void LeaveEdit(QLineEdit* edit) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

void TurnWheel(QWidget* widget, int delta) {
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  // The wheel is placed at the widget's centre with a vertical angle delta only and no pixel
  // delta.
  const QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
  DeliverWheel(widget, wheel);
}

QColor PixelOf(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }
