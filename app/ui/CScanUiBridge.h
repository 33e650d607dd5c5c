// The scan core's way to the windows: posts go to the windows' handles, questions are asked
// on the UI thread while the calling thread waits, and notices are shown without waiting.
#pragma once

#include <QObject>

#include "MsgWindow.h"
#include "ScanUiPort.h"

class CBgrdlg;

class CScanUiBridge : public ScanUiPort {
 public:
  // The windows are reached through their handles, which stay safe after a window is gone; a
  // notice runs on the host through its handle, so only while the host lives.
  CScanUiBridge(WndHandle statusDlg, WndHandle panel, CBgrdlg& host);

  void PostStatusDialog(int code, long long value) override;
  void PostPanel(int event, long long value) override;
  int ShowStatusBox(const std::u16string& text, bool okCancel) override;
  void ShowNotice(const std::u16string& text) override;
  void PressStatusCancel() override;
  ContinueAnswer AskContinue(int nButton) override;
  void ShowScanFailed() override;
  int AskDeleteAfterPrint() override;
  bool AskKeepPages() override;
  void ConfirmContinue() override;

 private:
  WndHandle m_hStatusDlg;
  WndHandle m_hPanel;
  CBgrdlg& m_host;
};

// The continue prompt's caption slot and picture for a button (1 to 4); slot -1 for another.
struct ContinuePromptLook {
  int captionSlot;
  const char16_t* picture;
};
ContinuePromptLook ContinuePromptLookOf(int nButton);
// The answer of the continue prompt: closing it (close box, Escape) finishes the job as its
// third button does; only its Cancel button discards the pages.
ContinueAnswer ContinueAnswerOf(int promptResult);

// Turns the shared prompt's close box and Escape into its third button while it shows the
// continue prompt. Installed once on the prompt at start-up.
class CContinuePromptCloseFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
