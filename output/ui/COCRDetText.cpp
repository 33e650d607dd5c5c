/*
 * Modeless, always-on-top OCR progress dialog. It registers itself in g_pOCRDetText and takes
 * WM_UI_NOTIFY codes through OnMessage into OnUpdateStatus. Its text and caption come from
 * TextsOfOCRType(m_nMode). The caption and the Cancel label are set anew on each show.
 */
#include "COCRDetText.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <climits>

#include "COCRStatusDlg.h"
#include "app/controls/UiEnv.h"
#include "StatusEdit.h"
#include "WindowMessages.h"

// Set by the constructor; the destructor clears it only while it still names that instance.
COCRDetText* g_pOCRDetText = nullptr;

COCRDetText::COCRDetText()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint),
      CMsgWindow(this),
      m_edit(new QPlainTextEdit(this)),
      m_progress(new QProgressBar(this)),
      m_btnCancel(new QPushButton(this)) {
  m_edit->setObjectName("1019");
  m_progress->setObjectName("1070");
  m_btnCancel->setObjectName("IDCANCEL");
  StyleStatusEdit(*m_edit);
  setFixedSize(kWidth, kHeight);
  m_edit->setGeometry(10, 10, kWidth - 22, kHeight - 104);
  // A marquee: no range, the bar runs by itself. Its rectangle (100, 200)-(250, 230) lies below
  // the window's client area, as the window was laid out.
  m_progress->setRange(0, 0);
  m_progress->setTextVisible(false);
  m_progress->setGeometry(100, 200, 150, 30);
  // The button is placed but stays hidden; nothing shown here reveals it.
  m_btnCancel->setGeometry(kWidth - 110, kHeight - 59, 100, 20);
  m_btnCancel->hide();
  g_pOCRDetText = this;
}

COCRDetText::~COCRDetText() {
  // This check keeps a newer dialog's registration from being erased.
  if (g_pOCRDetText == this) g_pOCRDetText = nullptr;
}

void COCRDetText::SetNumberText(int nNumber) {
  const OCRTypeTexts texts = TextsOfOCRType(m_nMode);
  // Mode 6 shows "number/total". Other modes show only the number, and only when their caption
  // slot is nonzero; otherwise the text is left as it was.
  if (m_nMode == 6) {
    m_edit->setPlainText(QStringLiteral("%1\n%2%3/%4").arg(UiText(160), UiText(212)).arg(nNumber).arg(m_nTotal));
  } else if (texts.captionSlot != 0) {
    m_edit->setPlainText(QStringLiteral("%1\n%2%3").arg(UiText(texts.laterTextSlot), UiText(212)).arg(nNumber));
  }
}

LResult COCRDetText::OnUpdateStatus(WParam code, LParam value) {
  // Values beyond int saturate instead of wrapping when narrowed.
  const int number = static_cast<int>(std::clamp<LParam>(value, INT_MIN, INT_MAX));
  switch (code) {
    case OCR_UPDATE_SHOW:
      if (!isVisible()) show();
      break;
    // The position is only stored, for ProgressPos; the marquee bar does not show it.
    case OCR_UPDATE_PROGRESS: m_nPos = std::clamp(number, 0, 100); break;
    case OCR_UPDATE_FINISH:
      m_nPos = 100;
      hide();
      break;
    case OCR_UPDATE_TEXT: SetNumberText(number); break;
    default: break;
  }
  return 0;
}

LResult COCRDetText::OnMessage(unsigned msg, WParam wParam, LParam lParam) {
  if (msg == WM_UI_NOTIFY) return OnUpdateStatus(wParam, lParam);
  return CMsgWindow::OnMessage(msg, wParam, lParam);
}

void COCRDetText::showEvent(QShowEvent* event) {
  const OCRTypeTexts texts = TextsOfOCRType(m_nMode);
  // A zero caption slot keeps the previous title.
  if (texts.captionSlot != 0) setWindowTitle(UiText(texts.captionSlot));
  m_btnCancel->setText(UiText(35));
  QDialog::showEvent(event);
}

QString COCRDetText::StatusText() const { return m_edit->toPlainText(); }

int COCRDetText::ProgressPos() const { return m_nPos; }
