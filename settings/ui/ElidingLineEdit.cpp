#include "ElidingLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The inset the line edit itself leaves between its contents' edge and its text.
constexpr int kTextInset = 2;

}  // namespace

ElidingLineEdit::ElidingLineEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  connect(this, &QLineEdit::textChanged, this, &ElidingLineEdit::UpdateTip);
}

QRect ElidingLineEdit::TextRect() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QMargins margins = textMargins();
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &option, this)
      .adjusted(margins.left() + kTextInset, margins.top(), -margins.right() - kTextInset, -margins.bottom());
}

QString ElidingLineEdit::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, TextRect().width());
}

// A text that fits is drawn by the line edit itself; a longer one over the edit's own empty frame.
void ElidingLineEdit::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  if (shown == text()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void ElidingLineEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  UpdateTip();
}

void ElidingLineEdit::UpdateTip() { setToolTip(ShownText() == text() ? QString() : text()); }
