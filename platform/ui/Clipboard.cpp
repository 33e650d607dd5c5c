/*
 * Moves text between the program's ANSI strings and the desktop clipboard, converting through
 * UTF-16 with the TextConvert helpers; both directions report false when no GUI application object
 * exists.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "TextConvert.h"

namespace {

// Without a GUI application object there is no clipboard to open.
QClipboard* DesktopClipboard() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  return QGuiApplication::clipboard();
}

}  // namespace

bool SetClipboardTextA(const char* text) {
  QClipboard* clipboard = DesktopClipboard();
  if (clipboard == nullptr) return false;
  // A null text is stored as an empty string.
  const std::u16string wide = AnsiToWString(text != nullptr ? text : "");
  clipboard->setText(QString::fromStdU16String(wide));
  return true;
}

bool GetClipboardTextA(std::string& text) {
  text.clear();
  QClipboard* clipboard = DesktopClipboard();
  if (clipboard == nullptr) return false;
  text = WStringToAnsi(clipboard->text().toStdU16String());
  return true;
}
