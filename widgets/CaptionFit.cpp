/*
 * Measures the caption with the label's own font metrics and first clears word wrap and the
 * tooltip, so a label fitted again keeps nothing from an earlier call; each later step runs only
 * when the one before did not return.
 */
#include "CaptionFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <algorithm>

void FitCentredCaption(QLabel* label, const QString& caption, const QRect& place, const QRect& room) {
  const QFontMetrics metrics = label->fontMetrics();
  label->setWordWrap(false);
  label->setToolTip(QString());
  label->setText(caption);
  // Two pixels of slack are added to the measured width; the elided text at the end keeps the same
  // two pixels back.
  const int needed = metrics.horizontalAdvance(caption) + 2;
  if (needed <= place.width()) {
    label->setGeometry(place);
    return;
  }
  const int width = std::min(needed, room.width());
  QRect wide(place.center().x() - width / 2, place.y(), width, place.height());
  // Keeps the widened rect inside room: a place centred at x 50 with width 120 starts at -10 and,
  // in a room starting at 0, is moved to 0.
  wide.moveLeft(std::clamp(wide.left(), room.left(), room.right() + 1 - width));
  if (needed <= room.width()) {
    label->setGeometry(wide);
    return;
  }
  // The very tall bound leaves only the width to limit the wrapping, so the height returned tells
  // how many lines the caption takes.
  const QRect two = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::AlignCenter | Qt::TextWordWrap, caption);
  if (two.width() <= room.width() && two.height() <= place.y() - room.y() + room.height() &&
      two.height() <= 2 * metrics.lineSpacing()) {
    label->setWordWrap(true);
    label->setGeometry(room.left(), place.y(), room.width(), two.height());
    return;
  }
  label->setGeometry(room.left(), place.y(), room.width(), place.height());
  label->setText(metrics.elidedText(caption, Qt::ElideRight, room.width() - 2));
  label->setToolTip(caption);
}
