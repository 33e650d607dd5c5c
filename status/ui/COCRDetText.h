// The second, simpler OCR progress window: created and destroyed with the other status windows
// but never shown by the program. A marquee bar, a text of the mode and a number, and WM_UI_NOTIFY
// codes 0 (show), 1 (position), 2 (finish and hide) and 3 (text with the number).
//
// Threads: UI thread only; other threads post to its handle.
#pragma once

#include "widgets/CStatusWindow.h"

class QProgressBar;

class COCRDetText : public CStatusWindow {
  Q_OBJECT

 public:
  COCRDetText();
  ~COCRDetText() override;

  void SetMode(int nMode) { m_nMode = nMode; }
  void SetMode(int nMode, int nTotal) {
    m_nMode = nMode;
    m_nTotal = nTotal;
  }
  int Mode() const { return m_nMode; }
  int Total() const { return m_nTotal; }

  // Mode 1 to 5: "<type text>\n<slot 212><number>"; mode 6: "<slot 160>\n<slot
  // 212><number>/<total>".
  void SetNumberText(int nNumber);
  LResult OnUpdateStatus(WParam code, LParam value) override;

  int ProgressPos() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QProgressBar* m_progress;
  int m_nMode = 1;
  int m_nTotal = 0;
  int m_nPos = 0;
};

extern COCRDetText* g_pOCRDetText;
