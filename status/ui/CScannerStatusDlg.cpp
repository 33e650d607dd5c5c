/*
 * Implements the scan progress window. The constructor places the bar, connects Cancel and
 * registers the window in g_pScannerStatusDlg. OnUpdateStatus handles the posted codes: it shows
 * the window, moves the bar, switches to the second-stage text, or ends a page. m_nPage and
 * m_nState carry the page count and the text state from one post to the next.
 */
#include "CScannerStatusDlg.h"

#include <QPushButton>
#include <algorithm>

#include "CHLDObject.h"
#include "app/core/ScanSession.h"
#include "widgets/CTextProgressCtrl.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

CScannerStatusDlg* g_pScannerStatusDlg = nullptr;

namespace {

enum StatusState { kStateReset = 0, kStateNormal = 1, kStateStage2 = 2 };

}  // namespace

CScannerStatusDlg::CScannerStatusDlg(ScanSession& session)
    : m_session(session), m_progress(new CTextProgressCtrl(this)) {
  PlaceBar(*m_progress, kBarUnderText);
  SetStatusText(QStringLiteral("1\n1\n1\n1"));
  connect(&CancelButton(), &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
  ResetStatus();
  g_pScannerStatusDlg = this;
}

CScannerStatusDlg::~CScannerStatusDlg() {
  if (g_pScannerStatusDlg == this) g_pScannerStatusDlg = nullptr;
}

void CScannerStatusDlg::LoadUIText() {
  setWindowTitle(UiText(173));
  SetStatusText(UiText(174) + QStringLiteral("\n") + UiText(175));
}

// The normal state always rewrites the page text. Any other state rewrites the title and text only
// when it differs from the stored state, so repeated stage-2 posts change nothing more.
void CScannerStatusDlg::UpdateStatusText(int state) {
  if (state == kStateNormal) {
    SetStatusText(QStringLiteral("%1\n%2 %3\n%4").arg(UiText(174), UiText(177)).arg(m_nPage).arg(UiText(175)));
  } else if (state != m_nState) {
    SetStatusText(UiText(183));
    setWindowTitle(UiText(183));
  }
  m_nState = state;
}

void CScannerStatusDlg::SetProgressPos(int nPos) { m_progress->SetPos(std::clamp(nPos, 0, 100)); }

void CScannerStatusDlg::ResetStatus() {
  m_progress->SetRange(0, 100);
  m_progress->SetStep(1);
  m_progress->SetPos(0);
  UpdateStatusText(kStateNormal);
}

void CScannerStatusDlg::FinishAndHide() {
  m_progress->SetPos(100);
  hide();
  ResetStatus();
}

LResult CScannerStatusDlg::OnUpdateStatus(WParam code, LParam value) {
  switch (code) {
    case UPDATE_SHOW:
      if (!isVisible()) show();
      break;
    // The value is cast without a check; SetProgressPos then clamps it to 0..100.
    case UPDATE_PROGRESS: SetProgressPos(static_cast<int>(value)); break;
    case UPDATE_STAGE2:
      UpdateStatusText(kStateStage2);
      SetProgressPos(static_cast<int>(value));
      break;
    case UPDATE_PAGE_DONE:
      // A page counts only when value is 1 and no reset has come since. After UPDATE_RESET the
      // first finished page leaves the count at 1, and ResetStatus inside FinishAndHide sets the
      // state back to normal, so the next page counts.
      if (value == 1 && m_nState != kStateReset) ++m_nPage;
      FinishAndHide();
      break;
    case UPDATE_RESET:
      m_nPage = 1;
      m_nState = kStateReset;
      break;
    default: break;
  }
  return 0;
}

void CScannerStatusDlg::showEvent(QShowEvent* event) {
  LoadUIText();
  m_progress->SetPos(0);
  UpdateStatusText(kStateNormal);
  CStatusWindow::showEvent(event);
}

// Escape and the close box are the Cancel button.
void CScannerStatusDlg::reject() { OnBnClickedCancel(); }

int CScannerStatusDlg::ProgressPos() const { return m_progress->GetPos(); }

void CScannerStatusDlg::OnBnClickedCancel() {
  // Only a kCancelBatch answer from the session cancels the hardware scan. The window hides
  // whatever the answer is.
  if (m_session.Handle(SessionEvent::kCancel) == SessionAction::kCancelBatch) g_pHLDObject->CancelScan();
  hide();
}
