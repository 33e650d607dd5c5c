// The small modeless window that shows the progress of a running scan and offers Cancel. It is
// created hidden at start-up and driven by WM_UI_NOTIFY posts from the scan session. Its Cancel
// also runs the cancel flow of a continuous scan: keep the pages of the job, or discard them.
// The flow holds its own job until the answer; another job may start and end meanwhile.
//
// Threads: UI thread only; other threads post to its handle.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "widgets/CStatusWindow.h"

class CScanJob;
class CTextProgressCtrl;

class CScannerStatusDlg : public CStatusWindow {
  Q_OBJECT

 public:
  // How long the cancel flow waits for the cancelled batch to end.
  static constexpr int kBatchEndWaitMs = 30000;

  CScannerStatusDlg();
  ~CScannerStatusDlg() override;

  void LoadUIText();
  void UpdateStatusText(int state);
  void SetProgressPos(int nPos);
  void ResetStatus();
  void FinishAndHide();
  LResult OnUpdateStatus(WParam code, LParam value) override;
  void OnBnClickedCancel();

  int ProgressPos() const;

  int m_nPage = 1;
  int m_nState = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  // Waits, with the event loop running, until the batch end count moves past seen.
  static bool WaitForBatchEnd(uint64_t seen);
  void KeepCancelledPages(const std::shared_ptr<CScanJob>& job);
  void DiscardCancelledPages(const std::shared_ptr<CScanJob>& job);

  CTextProgressCtrl* m_progress;
};

// The status dialog of the program; null before start-up made it and after shutdown.
extern CScannerStatusDlg* g_pScannerStatusDlg;
