// Finding the controls of a window or page by their control id, and user-like actions on them.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// The control with id `id` among the direct children of `parent` (ids repeat across pages).
template <typename Control>
Control* Child(QWidget* parent, int id) {
  return parent->findChild<Control*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// A choice in a list as the user makes it: the selection changes and the list reports it.
inline void Choose(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);
}

// The focus leaves an edit.
void LeaveEdit(QLineEdit* edit);
// A wheel turn of `delta` (120 a notch, positive away from the user) over `widget`.
void TurnWheel(QWidget* widget, int delta);
// The colour of a pixel of the widget as drawn now.
QColor PixelOf(QWidget* widget, QPoint at);
