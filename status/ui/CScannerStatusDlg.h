// The small modeless window that shows the progress of a running scan and offers Cancel. It is
// created hidden at start-up and driven by WM_UI_NOTIFY posts from the scan session. Its Cancel
// goes to the session, which decides what it means (the end of a cancelled continuous job asks
// whether to keep its pages).
//
// Threads: UI thread only; other threads post to its handle.
#pragma once

#include <QString>

#include "widgets/CStatusWindow.h"

class ScanSession;
class CTextProgressCtrl;

class CScannerStatusDlg : public CStatusWindow {
  Q_OBJECT

 public:
  explicit CScannerStatusDlg(ScanSession& session);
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
  ScanSession& m_session;
  CTextProgressCtrl* m_progress;
};

// The status dialog of the program; null before start-up made it and after shutdown.
extern CScannerStatusDlg* g_pScannerStatusDlg;
