/*
 * Implements the marquee OCR window. The constructor sets up a bar with no range, hides Cancel and
 * registers the window in g_pOCRDetText; the destructor clears that pointer only while it still
 * points here. OnUpdateStatus handles the posted codes: it shows the window, stores a position,
 * hides it, or rewrites the text from the mode and total given to SetMode.
 */
#include "COCRDetText.h"

#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>

#include "COCRStatusDlg.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

COCRDetText* g_pOCRDetText = nullptr;

COCRDetText::COCRDetText()
    : m_progress(new QProgressBar(this)) {
  // A marquee: no range, the bar runs by itself. Its rectangle (100, 200)-(250, 230) lies below
  // the window's client area, as the window was laid out.
  m_progress->setRange(0, 0);
  m_progress->setTextVisible(false);
  PlaceBar(*m_progress, QRect(100, 200, 150, 30));
  CancelButton().hide();
  g_pOCRDetText = this;
}

COCRDetText::~COCRDetText() {
  if (g_pOCRDetText == this) g_pOCRDetText = nullptr;
}

void COCRDetText::SetNumberText(int nNumber) {
  const OCRTypeTexts texts = TextsOfOCRType(m_nMode);
  // Mode 6 shows the number over the total: number 3 with a total of 10 ends the text in "3/10".
  // Modes that have no caption slot leave the text as it is.
  if (m_nMode == 6) {
    SetStatusText(QStringLiteral("%1\n%2%3/%4").arg(UiText(160), UiText(212)).arg(nNumber).arg(m_nTotal));
  } else if (texts.captionSlot != 0) {
    SetStatusText(QStringLiteral("%1\n%2%3").arg(UiText(texts.laterTextSlot), UiText(212)).arg(nNumber));
  }
}

LResult COCRDetText::OnUpdateStatus(WParam code, LParam value) {
  // The wide message value is clamped into int before any case uses it, so a value above INT_MAX
  // becomes INT_MAX rather than wrapping.
  const int number = static_cast<int>(std::clamp<LParam>(value, INT_MIN, INT_MAX));
  switch (code) {
    case OCR_UPDATE_SHOW:
      if (!isVisible()) show();
      break;
    // The value is only stored and read back through ProgressPos; the marquee bar does not move.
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

void COCRDetText::showEvent(QShowEvent* event) {
  const OCRTypeTexts texts = TextsOfOCRType(m_nMode);
  if (texts.captionSlot != 0) setWindowTitle(UiText(texts.captionSlot));
  CStatusWindow::showEvent(event);
}

int COCRDetText::ProgressPos() const { return m_nPos; }
