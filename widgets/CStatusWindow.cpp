/*
 * Lays out the shared progress frame, fixed on top with a text box and Cancel, and routes
 * WM_UI_NOTIFY to the subclass's OnUpdateStatus and every other message to CMsgWindow.
 */
#include "CStatusWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "UiEnv.h"
#include "WindowMessages.h"

namespace {

// Read-only, 10-pixel font, a 1-pixel document margin and no vertical scroll bar.
void StyleStatusEdit(QPlainTextEdit& edit) {
  edit.setReadOnly(true);
  QFont small = edit.font();
  small.setPixelSize(10);
  edit.setFont(small);
  edit.document()->setDocumentMargin(1);
  // Text beyond the box's height is cut off rather than scrolled.
  edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

}  // namespace

CStatusWindow::CStatusWindow()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint),
      CMsgWindow(this),
      m_edit(new QPlainTextEdit(this)),
      m_btnCancel(new QPushButton(this)) {
  m_edit->setObjectName("1019");
  m_btnCancel->setObjectName("IDCANCEL");
  StyleStatusEdit(*m_edit);
  setFixedSize(kWidth, kHeight);
  // 338 x 46 pixels: 360 - 22 wide, 150 - 104 high.
  m_edit->setGeometry(10, 10, kWidth - 22, kHeight - 104);
  // Cancel sits at (250, 91), 10 pixels from the right edge.
  m_btnCancel->setGeometry(kWidth - 110, kHeight - 59, 100, 20);
}

void CStatusWindow::PlaceBar(QWidget& bar, const QRect& rect) {
  bar.setObjectName("1070");
  bar.setGeometry(rect);
}

void CStatusWindow::SetStatusText(const QString& text) { m_edit->setPlainText(text); }

QString CStatusWindow::StatusText() const { return m_edit->toPlainText(); }

LResult CStatusWindow::OnMessage(unsigned msg, WParam wParam, LParam lParam) {
  if (msg == WM_UI_NOTIFY) return OnUpdateStatus(wParam, lParam);
  return CMsgWindow::OnMessage(msg, wParam, lParam);
}

void CStatusWindow::showEvent(QShowEvent* event) {
  // Set on each show, so Cancel follows the language current then.
  m_btnCancel->setText(UiText(35));
  QDialog::showEvent(event);
}
