/*
 * Draws a non-editable combo box's current choice elided to the width of its edit field, measured
 * through the style. After each text change or resize, it sets the tooltip to the whole choice
 * when the drawn text differs from it, and clears the tooltip otherwise.
 */
#include "ElidingComboBox.h"

#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

// The gap the style leaves between an item's icon and its text, and at the field's ends.
constexpr int kIconGap = 4;
constexpr int kTextInset = 2;

}  // namespace

ElidingComboBox::ElidingComboBox(Qt::TextElideMode mode, QWidget* parent) : QComboBox(parent), m_mode(mode) {
  connect(this, &QComboBox::currentTextChanged, this, &ElidingComboBox::UpdateTip);
}

QString ElidingComboBox::ShownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return option.currentText;
}

void ElidingComboBox::initStyleOption(QStyleOptionComboBox* option) const {
  QComboBox::initStyleOption(option);
  // An editable box keeps its text whole; elision happens only in the style option, so
  // currentText() and the items stay unchanged.
  if (!option->editable) option->currentText = Elided(*option);
}

QString ElidingComboBox::Elided(const QStyleOptionComboBox& option) const {
  // Example: an edit field 200 wide with a 16-pixel icon leaves 200 - 4 - (16 + 4) = 176 pixels
  // for the text.
  int room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
  room -= 2 * kTextInset;
  if (!option.currentIcon.isNull()) room -= option.iconSize.width() + kIconGap;
  return fontMetrics().elidedText(option.currentText, m_mode, room);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  UpdateTip();
}

void ElidingComboBox::UpdateTip() {
  const QString shown = ShownText();
  // An empty tooltip means the whole choice is visible.
  setToolTip(shown == currentText() ? QString() : currentText());
}
