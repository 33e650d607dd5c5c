/*
 * Builds a non-blocking QMessageBox on the UI thread inside RunModal and calls the ModalAnswer
 * when the box finishes. The same buttons are offered on the console, so a headless run can answer
 * by number.
 */
#include "MessageBox.h"

#include "ConsoleQuestions.h"
#include "UiThread.h"
#include "WindowMessages.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  // Bits 4 to 7 of the flags pick the icon: flags 0x31 gives 0x30, a warning. Any other value gets
  // no icon.
  switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

void OpenBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags, ModalAnswer answer) {
  auto* box = new QMessageBox(IconOf(flags), caption, text, QMessageBox::NoButton, owner);
  QPushButton* ok = box->addButton(QMessageBox::Ok);
  QPushButton* cancel = (flags & 0x0F) == MB_OKCANCEL ? box->addButton(QMessageBox::Cancel) : nullptr;
  box->setDefaultButton(ok);
  box->setEscapeButton(cancel != nullptr ? cancel : ok);
  box->setWindowModality(Qt::ApplicationModal);
  // Set after the modality, which puts the box's own window flags back.
  if (flags & MB_TOPMOST) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  QObject::connect(box, &QMessageBox::finished, box, [box, cancel, answer](int) {
    // Only a click on Cancel answers IDCANCEL; any other close answers IDOK.
    answer(cancel != nullptr && box->clickedButton() == cancel ? IDCANCEL : IDOK);
    box->deleteLater();
  });
  answer.ShownIn(box);
  box->show();
  // The console choices click the real buttons, so a typed answer passes through the same finished
  // handler.
  std::vector<ConsoleChoice> choices{{ButtonCaption(ok->text()), [ok] { ok->click(); }}};
  if (cancel != nullptr) choices.push_back({ButtonCaption(cancel->text()), [cancel] { cancel->click(); }});
  AskOnConsole(box, caption, text, std::move(choices));
}

}  // namespace

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
  return RunModal([=](ModalAnswer answer) { OpenBox(owner, text, caption, flags, answer); });
}
