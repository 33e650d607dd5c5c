/*
 * Connects the scan job's requests to the windows. Status and panel updates are posted as
 * messages; the notice, the status dialog's cancel and the continue confirmation are posted as
 * tasks to a window. Questions are asked through ShowPrompt, ShowPrompt2 and message boxes.
 * ContinuePromptLookOf maps a button number to the continue prompt's caption and picture, and
 * ContinueAnswerOf maps the prompt's result to an answer. CContinuePromptCloseFilter turns closing
 * a continue prompt, or pressing Escape on it, into the third button.
 */
#include "CScanUiBridge.h"

#include <QKeyEvent>

#include "platform/core/ProgramLog.h"
#include "CBgrdlg.h"
#include "widgets/CPrompt.h"
#include "widgets/CPrompt2Dlg.h"
#include "CScannerStatusDlg.h"
#include "CZvScanDlg.h"
#include "MessageBox.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

namespace {

// Converts a UI text slot to the UTF-16 string that the prompt functions take.
std::u16string Text(int slot) { return UiText(slot).toStdU16String(); }

std::u16string SkinPicture(const char16_t* name) {
  return (SkinFolder() + QString::fromStdU16String(name)).toStdU16String();
}

}  // namespace

// Button 2, for example, gives caption slot 52 with the PDF picture; a number outside 1 to 4 gives
// slot -1, which AskContinue reads as no caption and no picture.
ContinuePromptLook ContinuePromptLookOf(int nButton) {
  switch (nButton) {
    case 1: return {12, u"Scan completed_48x48.png"};
    case 2: return {52, u"Scan to PDF_48x48.png"};
    case 3: return {14, u"Scan to Email_48x48.png"};
    case 4: return {15, u"Scan to Print_48x48.png"};
    default: return {-1, u""};
  }
}

// OK continues and Cancel discards; every other result, including the third button forced by the
// close filter, finishes.
ContinueAnswer ContinueAnswerOf(int promptResult) {
  switch (promptResult) {
    case IDOK: return ContinueAnswer::kContinue;
    case IDCANCEL: return ContinueAnswer::kDiscard;
    default: return ContinueAnswer::kFinish;
  }
}

bool CContinuePromptCloseFilter::eventFilter(QObject* watched, QEvent* event) {
  auto* prompt = qobject_cast<CPrompt2Dlg*>(watched);
  // Only prompts flagged PROMPT_CONTINUE are touched; other objects and prompts get their events
  // as usual.
  if (prompt == nullptr || (prompt->m_nFlags & PROMPT_CONTINUE) == 0) return false;
  const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
  if (event->type() != QEvent::Close && !escape) return false;
  // The close or Escape is swallowed and the prompt ends with the third button's result, which
  // ContinueAnswerOf reads as finish.
  prompt->done(PROMPT_ID_THIRD);
  return true;
}

CScanUiBridge::CScanUiBridge(WndHandle statusDlg, WndHandle panel, CBgrdlg& host)
    : m_hStatusDlg(statusDlg), m_hPanel(panel), m_host(host) {}

void CScanUiBridge::PostStatusDialog(int code, long long value) {
  PostMessage(m_hStatusDlg, WM_UI_NOTIFY, static_cast<WParam>(code), static_cast<LParam>(value));
}

void CScanUiBridge::PostPanel(int event, long long value) {
  PostMessage(m_hPanel, WM_SCAN_EVENT, static_cast<WParam>(event), static_cast<LParam>(value));
}

// No parent, system-modal and topmost, so the box shows whichever window has focus; the result is
// the button id pressed.
int CScanUiBridge::ShowStatusBox(const std::u16string& text, bool okCancel) {
  const unsigned buttons = okCancel ? MB_OKCANCEL : MB_OK;
  return ShowMessageBox(nullptr, QString::fromStdU16String(text), QStringLiteral("Quillon"),
                        buttons | MB_ICONWARNING | MB_SYSTEMMODAL | MB_TOPMOST);
}

void CScanUiBridge::ShowNotice(const std::u16string& text) {
  LogLine(LOG_INFO, "notice: %s", QString::fromStdU16String(text).toUtf8().constData());
  // The text is logged at once on the caller's thread; the task captures a copy of it, and m_host
  // has to outlive the task.
  PostTask(m_host.Handle(), [host = &m_host, text] { host->ShowNotice(QString::fromStdU16String(text)); });
}

void CScanUiBridge::PressStatusCancel() {
  // The status dialog may be gone by the time the task runs, so the global pointer is checked
  // inside it.
  PostTask(m_hStatusDlg, [] {
    if (g_pScannerStatusDlg != nullptr) g_pScannerStatusDlg->OnBnClickedCancel();
  });
}

ContinueAnswer CScanUiBridge::AskContinue(int nButton) {
  const ContinuePromptLook look = ContinuePromptLookOf(nButton);
  // The last slot's text is set off from the first two by a blank line.
  const QString text = QStringLiteral("%1\n%2\n\n%3").arg(UiText(189), UiText(190), UiText(191));
  const std::u16string caption = look.captionSlot >= 0 ? Text(look.captionSlot) : std::u16string();
  const std::u16string picture = look.captionSlot >= 0 ? SkinPicture(look.picture) : std::u16string();
  const int result = ShowPrompt2(text.toStdU16String(), Text(188), caption, picture,
                                 PROMPT_BTN_OK | PROMPT_BTN_CANCEL | PROMPT_BTN_THIRD | PROMPT_CONTINUE, nullptr,
                                 nullptr, PROMPT_ID_THIRD);
  return ContinueAnswerOf(result);
}

void CScanUiBridge::ShowScanFailed() {
  ShowPrompt2(Text(218), Text(217), Text(4), SkinPicture(u"error icon_48x48.png"), PROMPT_BTN_OK, nullptr, nullptr);
}

int CScanUiBridge::AskDeleteAfterPrint() {
  return ShowPrompt(Text(93), Text(4), SkinPicture(u"Scan completed_48x48.png"), 0);
}

bool CScanUiBridge::AskKeepPages() {
  // OK is the keep answer; any other result means the pages are not kept.
  constexpr int kKeep = IDOK;
  const int answer = ShowPrompt2(Text(179), Text(178), Text(173), SkinPicture(u"warning icon_48x48.png"),
                                 PROMPT_BTN_OK | PROMPT_BTN_CANCEL | PROMPT_YESNO, nullptr, nullptr, kKeep);
  return answer == kKeep;
}

void CScanUiBridge::ConfirmContinue() {
  PostTask(m_hPanel, [] {
    CPrompt2Dlg* prompt = CPrompt2Dlg::GetInstance();
    // OK is pressed only if a continue prompt is still showing when the task runs, so a prompt
    // that has already been answered is left alone.
    if (!prompt->isVisible() || (prompt->m_nFlags & PROMPT_CONTINUE) == 0) return;
    LogLine(LOG_TRACE, "orbe_PromptDlg->OnBnClickedOk");
    prompt->OnBnClickedOk();
  });
}
