/*
 * A fixed-size question box with a read-only text, an optional picture and two buttons, ending
 * with IDOK or IDCANCEL through done. ShowPrompt builds a new box inside each turn of the shared
 * prompt queue, hands it with the queue's answer to OpenOwnedDialog and then puts the same
 * question on the console.
 */
#include "widgets/CPrompt.h"

#include "ConsoleQuestions.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QPalette>
#include <QTextEdit>

CPrompt::CPrompt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_btnOk(new QPushButton(this)),
      m_btnCancel(new QPushButton(this)),
      m_group(new QGroupBox(this)),
      m_edit(new QTextEdit(this)) {
  m_btnOk->setObjectName("IDOK");
  m_btnCancel->setObjectName("IDCANCEL");
  m_edit->setObjectName("1019");
  m_edit->setReadOnly(true);
  // Disabled, the edit takes no focus; the palette below gives it the active colours back.
  m_edit->setEnabled(false);
  // The question is read, not edited: it keeps the colours of text the user can read.
  QPalette readable = m_edit->palette();
  readable.setColor(QPalette::Disabled, QPalette::Text, readable.color(QPalette::Active, QPalette::Text));
  readable.setColor(QPalette::Disabled, QPalette::Base, readable.color(QPalette::Active, QPalette::Base));
  m_edit->setPalette(readable);
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, [this] { done(IDOK); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  setFixedSize(m_szWindow);
}

int CPrompt::SetParm(const std::u16string& text, const std::u16string& caption, const std::u16string& picturePath,
                     int nYesNo) {
  // An empty text leaves every field as it was; the return is 0 either way.
  if (text.empty()) {
    if (LogCallback log = UiLog()) log(LOG_WARN, "CPrompt2Dlg %s:%s", "CPrompt::SetParm", "提示信息为空！");
    return 0;
  }
  m_strText = QString::fromStdU16String(text);
  m_bYesNo = nYesNo;
  // Without a caption the picture path is not stored either, so a new box shows no picture.
  if (!caption.empty()) {
    m_strCaption = QString::fromStdU16String(caption);
    m_strPicPath = QString::fromStdU16String(picturePath);
  }
  return 0;
}

void CPrompt::accept() { done(IDOK); }

// Escape ends the box as its Cancel button does.
void CPrompt::reject() { done(IDCANCEL); }

void CPrompt::showEvent(QShowEvent* event) {
  // Layout and texts are applied on each show, before the base class makes the box visible.
  m_group->setGeometry(10, 10, 390, 103);
  m_edit->setGeometry(100, 30, 200, 81);
  m_btnCancel->setGeometry(300, 116, 100, 20);
  m_btnOk->setGeometry(192, 116, 100, 20);
  m_ptPicture = QPoint(30, 40);
  setWindowTitle(m_strCaption);
  m_edit->setPlainText(m_strText);
  m_btnOk->setText(UiText(m_bYesNo != 0 ? 75 : 81));
  m_btnCancel->setText(UiText(m_bYesNo != 0 ? 76 : 35));
  // An empty or unreadable path gives a null image, which paintEvent skips.
  m_picture = QImage(m_strPicPath);
  QDialog::showEvent(event);
}

// The console choices click the real buttons, so a console answer ends the box the way a mouse
// click does.
void CPrompt::AskOnConsole() {
  ::AskOnConsole(this, m_strCaption, m_strText,
                 {{ButtonCaption(m_btnOk->text()), [this] { m_btnOk->click(); }},
                  {ButtonCaption(m_btnCancel->text()), [this] { m_btnCancel->click(); }}});
}

void CPrompt::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (m_picture.isNull()) return;
  QPainter painter(this);
  painter.drawImage(m_ptPicture, m_picture);
}

CModalQueue& PromptQueue() {
  static CModalQueue queue;
  return queue;
}

int ShowPrompt(const std::u16string& text, const std::u16string& caption, const std::u16string& picturePath,
               int nYesNo) {
  // Copies of the strings are captured, since the box is built later on the UI thread.
  return PromptQueue().Run([=](ModalAnswer answer) {
    auto* prompt = new CPrompt();
    prompt->SetParm(text, caption, picturePath, nYesNo);
    OpenOwnedDialog(prompt, answer);
    prompt->AskOnConsole();
  });
}
