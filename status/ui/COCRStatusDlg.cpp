#include "COCRStatusDlg.h"

#include <QPushButton>
#include <algorithm>
#include <mutex>

#include "widgets/CTextProgressCtrl.h"
#include "COCRObject.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

COCRStatusDlg* g_pOCRStatusDlg = nullptr;
COCRProgressCounter COCRStatusDlg::s_counter;
std::atomic<std::uint64_t> COCRStatusDlg::s_window{0};

OCRTypeTexts TextsOfOCRType(int nType) {
  switch (nType) {
    case 1: return {210, 214, 214};
    case 2: return {210, 215, 215};
    case 3: return {210, 216, 216};
    case 4: return {210, 211, 211};
    case 5: return {210, 213, 213};
    case 6: return {160, 17, 160};
    default: return {};
  }
}

COCRStatusDlg::COCRStatusDlg()
    : m_progress(new CTextProgressCtrl(this)) {
  PlaceBar(*m_progress, kBarUnderText);
  SetStatusText(QStringLiteral("1\n1\n1\n1"));
  connect(&CancelButton(), &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
  ResetProgress();
  g_pOCRStatusDlg = this;
  s_window = Handle().id;
}

COCRStatusDlg::~COCRStatusDlg() {
  std::uint64_t mine = Handle().id;
  s_window.compare_exchange_strong(mine, 0);
  if (g_pOCRStatusDlg == this) g_pOCRStatusDlg = nullptr;
}

void COCRStatusDlg::BeginOCR(int nPage) { BeginOCR(nPage, COCRObject::GetInstance()->GetRecognizeListCount()); }

void COCRStatusDlg::BeginOCR(int nPage, int total) {
  BeginCounting(total);
  m_nPage = nPage;
}

void COCRStatusDlg::UpdateStatusText(int n) {
  const QString number = n == kShowPagesDone
                             ? QStringLiteral("%1 / %2").arg(s_counter.PagesDone()).arg(s_counter.Total())
                             : QString::number(n);
  const OCRTypeTexts texts = TextsOfOCRType(m_nOCRType);
  if (texts.laterTextSlot != 0)
    SetStatusText(QStringLiteral("%1\n%2 %3").arg(UiText(texts.laterTextSlot), UiText(212), number));
}

void COCRStatusDlg::SetProgressPos(int nPos) { m_progress->SetPos(std::clamp(nPos, 0, 100)); }

void COCRStatusDlg::ResetProgress() {
  m_progress->SetRange(0, 100);
  m_progress->SetStep(1);
  m_progress->SetPos(0);
  UpdateStatusText(0);
}

void COCRStatusDlg::FinishAndHide() {
  m_progress->SetPos(100);
  hide();
  ResetProgress();
}

LResult COCRStatusDlg::OnUpdateStatus(WParam code, LParam value) {
  switch (code) {
    case OCR_UPDATE_SHOW:
      if (!isVisible()) show();
      break;
    case OCR_UPDATE_PROGRESS:
      SetProgressPos(static_cast<int>(std::clamp<LParam>(value, INT_MIN, INT_MAX)));
      UpdateStatusText(kShowPagesDone);
      break;
    case OCR_UPDATE_FINISH: FinishAndHide(); break;
    case OCR_UPDATE_TEXT: UpdateStatusText(static_cast<int>(std::clamp<LParam>(value, INT_MIN, INT_MAX))); break;
    default: break;
  }
  return 0;
}

void COCRStatusDlg::OnBnClickedCancel() { COCRObject::GetInstance()->CancelProcess(); }

bool COCRStatusDlg::OCRProgressCallback(int percent, int pageId, int, int slot) {
  const WndHandle window{s_window.load()};
  if (!window) return true;
  // The engine's threads report side by side: counting and posting under one lock makes the
  // totals reach the window in the order they were counted, so the last one shown is the latest.
  static std::mutex ordering;
  std::lock_guard lock(ordering);
  const int overall = s_counter.Report(percent, pageId, slot);
  PostMessage(window, WM_UI_NOTIFY, OCR_UPDATE_PROGRESS, overall);
  return true;
}

void COCRStatusDlg::showEvent(QShowEvent* event) {
  const OCRTypeTexts texts = TextsOfOCRType(m_nOCRType);
  if (texts.captionSlot != 0) {
    setWindowTitle(UiText(texts.captionSlot));
    SetStatusText(UiText(texts.firstTextSlot));
  }
  m_progress->SetPos(0);
  UpdateStatusText(m_nPage);
  CStatusWindow::showEvent(event);
}

// Escape and the close box are the Cancel button; the window stays until the conversion ends.
void COCRStatusDlg::reject() { OnBnClickedCancel(); }

int COCRStatusDlg::ProgressPos() const { return m_progress->GetPos(); }

// The counters start at once, since the engine reports as soon as the conversion starts; the
// window's own part waits its turn on the UI thread, ahead of the show that follows.
void COCRStatusPort::Begin(int nType, int nPage, int total) {
  COCRStatusDlg::BeginCounting(total);
  PostTask(m_hDlg, [nType, nPage] {
    if (g_pOCRStatusDlg == nullptr) return;
    g_pOCRStatusDlg->SetOCRType(nType);
    g_pOCRStatusDlg->SetPageNumber(nPage);
  });
}

void COCRStatusPort::Post(int code, long long value) { PostMessage(m_hDlg, WM_UI_NOTIFY, code, value); }
