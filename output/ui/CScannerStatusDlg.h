// The small modeless window that shows the progress of a running scan and offers Cancel. It is
// created hidden at start-up and driven by WM_UI_NOTIFY posts from the scan session. Its Cancel
// also runs the cancel flow of a continuous scan: keep the pages of the job, or discard them.
// The flow holds its own job until the answer; another job may start and end meanwhile.
//
// Threads: UI thread only; other threads post to its handle.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "MsgWindow.h"

class CScanJob;
class CTextProgressCtrl;
class QPlainTextEdit;
class QPushButton;

class CScannerStatusDlg : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 150;
  // How long the cancel flow waits for the cancelled batch to end.
  static constexpr int kBatchEndWaitMs = 30000;

  CScannerStatusDlg();
  ~CScannerStatusDlg() override;

  void LoadUIText();
  void UpdateStatusText(int state);
  void SetProgressPos(int nPos);
  void ResetStatus();
  void FinishAndHide();
  LResult OnUpdateStatus(WParam code, LParam value);
  void OnBnClickedCancel();

  QString StatusText() const;
  int ProgressPos() const;

  int m_nPage = 1;
  int m_nState = 0;

 protected:
  LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void SetStatusText(const QString& text);
  // Waits, with the event loop running, until the batch end count moves past seen.
  static bool WaitForBatchEnd(uint64_t seen);
  void KeepCancelledPages(const std::shared_ptr<CScanJob>& job);
  void DiscardCancelledPages(const std::shared_ptr<CScanJob>& job);

  QPlainTextEdit* m_edit;
  CTextProgressCtrl* m_progress;
  QPushButton* m_btnCancel;
};

// The status dialog of the program; null before start-up made it and after shutdown.
extern CScannerStatusDlg* g_pScannerStatusDlg;
