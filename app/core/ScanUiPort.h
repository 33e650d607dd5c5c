// What the scan core needs from the windows, without knowing them: the core never includes a
// window header. The window layer installs one implementation at start-up.
//
// Threads: every operation may be called from any thread (the UI thread, a scan worker or a
// hardware-layer callback thread). Posts return at once; the modal ones run their window on
// the UI thread while the caller waits, and are called directly when already there.
#pragma once

#include <string>

// Answers of the continue prompt at the end of a continuous batch.
enum class ContinueAnswer { kContinue, kDiscard, kFinish };

class ScanUiPort {
 public:
  virtual ~ScanUiPort() = default;

  // WM_UI_NOTIFY to the scanner status dialog.
  virtual void PostStatusDialog(int code, long long value) = 0;
  // WM_SCAN_EVENT to the event panel.
  virtual void PostPanel(int event, long long value) = 0;
  // A status message of the message table: OK only, or OK and Cancel; IDOK or IDCANCEL.
  virtual int ShowStatusBox(const std::u16string& text, bool okCancel) = 0;
  // A status message that needs no answer (no paper, printing failed): a window of the
  // program's own when one is open, else a tray balloon.
  virtual void ShowNotice(const std::u16string& text) = 0;
  // The scanner asks to cancel: the status dialog's Cancel, run on the UI thread.
  virtual void PressStatusCancel() = 0;
  // The continue prompt of a continuous job whose button is nButton (1 to 4).
  virtual ContinueAnswer AskContinue(int nButton) = 0;
  // A job or a batch could not start (its settings could not be read, a set-up step failed,
  // the hardware layer refused the scan): the scan error prompt.
  virtual void ShowScanFailed() = 0;
  // After printing: whether to delete the printed files; IDOK or IDCANCEL.
  virtual int AskDeleteAfterPrint() = 0;
  // A continuous job was cancelled: whether to keep the pages scanned so far; true keeps them.
  virtual bool AskKeepPages() = 0;
  // A press while the continue question is open answers it: the job goes on. Nothing when that
  // question is not the one shown.
  virtual void ConfirmContinue() = 0;
};

// The installed implementation; null until the windows exist (and again after they are gone),
// in which case nothing is posted or shown.
ScanUiPort* GetScanUiPort();
void SetScanUiPort(ScanUiPort* port);
