#include "TopWindow.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

// The desktop's windows keep their creation order (the widget list does not).
QWidget* FindOwnTopWindow() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowHandle() == window && widget->parentWidget() == nullptr) return widget;
    }
  }
  return nullptr;
}
