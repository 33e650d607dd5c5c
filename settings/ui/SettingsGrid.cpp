/*
 * Lays out settings rows on fixed label and field columns, with a cursor `m_y` that starts at
 * `top`. Each Row places a label and field at the cursor, then Next advances it by the row step or
 * a given amount, so the order of calls is the order of the rows.
 */
#include "SettingsGrid.h"

#include <QLabel>
#include <QWidget>

#include "PageControls.h"

namespace {

// How far a slider reaches left of its field and right of it.
constexpr int kSliderLeft = 7;
constexpr int kSliderRight = 5;

}  // namespace

SettingsGrid::SettingsGrid(const GridColumns& columns, int rowHeight, int rowStep, int top)
    : m_columns(columns), m_rowHeight(rowHeight), m_rowStep(rowStep), m_y(top) {}

QRect SettingsGrid::Label(int width) const {
  // A width of 0 or less means the column's own width.
  return {m_columns.labelX, m_y, width > 0 ? width : m_columns.labelWidth, m_rowHeight};
}

QRect SettingsGrid::Field(int width) const {
  return {m_columns.fieldX, m_y, width > 0 ? width : m_columns.fieldWidth, m_rowHeight};
}

QRect SettingsGrid::Slider() const {
  // Example: a field at x 200 and 300 wide gives a slider at x 193 and 312 wide.
  return {m_columns.fieldX - kSliderLeft, m_y, m_columns.fieldWidth + kSliderLeft + kSliderRight, m_rowHeight};
}

QRect SettingsGrid::FieldThird(int index) const {
  // Integer thirds: a field width of 301 gives widths of 100, and the leftover pixel at the right
  // is unused.
  const int width = m_columns.fieldWidth / 3;
  return {m_columns.fieldX + width * index, m_y, width, m_rowHeight};
}

void SettingsGrid::Row(QWidget* label, QWidget* field) {
  label->setGeometry(Label());
  field->setGeometry(Field());
  Next();
}

void SettingsGrid::Row(QLabel* label, const QString& caption, QWidget* field) {
  Caption(label, caption);
  field->setGeometry(Field());
  Next();
}

void SettingsGrid::Caption(QLabel* label, const QString& caption) const {
  label->setGeometry(Label());
  // The caption may widen up to kCaptionGap short of the field, and may use two lines only within
  // one row step.
  SetLabelCaption(label, caption, m_columns.fieldX - m_columns.labelX - kCaptionGap, m_rowStep);
}

void SettingsGrid::Next(int pixels) { m_y += pixels > 0 ? pixels : m_rowStep; }
