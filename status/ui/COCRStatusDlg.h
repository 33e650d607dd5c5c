// The modeless window that shows the progress of an OCR conversion and offers Cancel. It is
// created hidden at start-up, prepared by the converting thread (SetOCRType, BeginOCR), shown
// and fed by WM_UI_NOTIFY posts, and its numbers come from the engine's progress reports, which
// may tell of up to four pages being recognised at once.
//
// Threads: the window lives on the UI thread. SetOCRType and BeginOCR may be called from the
// converting thread, OCRProgressCallback from the engine's threads (several at once): they touch
// only atomics and the guarded counter, and reach the window by posting to its handle.
#pragma once

#include <QString>
#include <atomic>
#include <climits>

#include "COCRProgressCounter.h"
#include "output/core/IOcrStatus.h"
#include "widgets/CStatusWindow.h"

class CTextProgressCtrl;


class COCRStatusDlg : public CStatusWindow {
  Q_OBJECT

 public:
  // UpdateStatusText's argument that asks for "pages done / total".
  static constexpr int kShowPagesDone = INT_MAX;

  COCRStatusDlg();
  ~COCRStatusDlg() override;

  void SetOCRType(int nType) { m_nOCRType = nType; }
  void SetPageNumber(int nPage) { m_nPage = nPage; }
  int OCRType() const { return m_nOCRType; }
  // Zeroes the counters, takes the total from the engine's recognize list and the number shown
  // until progress arrives.
  void BeginOCR(int nPage);
  // BeginOCR with the total already known.
  void BeginOCR(int nPage, int total);
  // The counters' part of BeginOCR, which needs no window.
  static void BeginCounting(int total) { s_counter.Begin(total); }
  void UpdateStatusText(int n);
  void SetProgressPos(int nPos);
  void ResetProgress();
  void FinishAndHide();
  LResult OnUpdateStatus(WParam code, LParam value) override;
  void OnBnClickedCancel();

  // The engine's progress callback registered for each conversion.
  static bool OCRProgressCallback(int percent, int pageId, int third, int slot);

  int ProgressPos() const;
  const COCRProgressCounter& Counter() const { return s_counter; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  // The counter outlives the window: the engine may report after it is gone.
  static COCRProgressCounter s_counter;
  static std::atomic<std::uint64_t> s_window;  // WndHandle::id of the window, 0 when none

  CTextProgressCtrl* m_progress;
  std::atomic<int> m_nOCRType{0};
  std::atomic<int> m_nPage{0};
};

// The OCR status window of the program; null before start-up made it and after shutdown.
extern COCRStatusDlg* g_pOCRStatusDlg;

// The converting threads' way to the window: it reaches the window through its handle, so it
// stays safe to call after the window is gone (nothing is then shown).
class COCRStatusPort : public IOcrStatus {
 public:
  explicit COCRStatusPort(COCRStatusDlg& dlg) : m_hDlg(dlg.Handle()) {}
  void Begin(int nType, int nPage, int total) override;
  void Post(int code, long long value) override;
  OCRProgressCallback ProgressCallback() const override { return &COCRStatusDlg::OCRProgressCallback; }

 private:
  WndHandle m_hDlg;
};

// The caption and type texts of an OCR type (1 RTF, 2 XLSX, 3 TXT, 4 searchable PDF, 5
// multi-page searchable PDF, 6 a further mode); 0 for other types. The first type text is
// shown when the window opens, the later one in the status lines.
struct OCRTypeTexts {
  int captionSlot = 0;
  int firstTextSlot = 0;
  int laterTextSlot = 0;
};
OCRTypeTexts TextsOfOCRType(int nType);
