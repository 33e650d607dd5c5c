#include "CScannerStatusDlg.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "CHLDObject.h"
#include "widgets/CPrompt2Dlg.h"
#include "CScanJob.h"
#include "widgets/CTextProgressCtrl.h"
#include "COCRObject.h"
#include "DeferredOcrThread.h"
#include "output/core/IOcrStatus.h"
#include "platform/core/ProgramLog.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanSessionFlags.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

CScannerStatusDlg* g_pScannerStatusDlg = nullptr;

namespace {

enum StatusState { kStateReset = 0, kStateNormal = 1, kStateStage2 = 2 };
enum KeepAnswer { kKeep = IDOK };

}  // namespace

CScannerStatusDlg::CScannerStatusDlg()
    : m_progress(new CTextProgressCtrl(this)) {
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
    case UPDATE_PROGRESS: SetProgressPos(static_cast<int>(value)); break;
    case UPDATE_STAGE2:
      UpdateStatusText(kStateStage2);
      SetProgressPos(static_cast<int>(value));
      break;
    case UPDATE_PAGE_DONE:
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

bool CScannerStatusDlg::WaitForBatchEnd(uint64_t seen) {
  QEventLoop loop;
  QTimer poll;
  QTimer::singleShot(kBatchEndWaitMs, &loop, &QEventLoop::quit);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (GetBatchEndCount() != seen) loop.quit();
  });
  poll.start(20);
  loop.exec();
  return GetBatchEndCount() != seen;
}

void CScannerStatusDlg::OnBnClickedCancel() {
  const std::shared_ptr<CScanJob> job = CurrentScanJob();
  if (job == nullptr || !job->Options().continuous || job->GetFiles().empty()) {
    if (job != nullptr) job->Deferred().SetCancelPending(false);
    g_pHLDObject->CancelScan();
    hide();
    return;
  }
  if (!job->BeginCancelFlow()) {
    LogLine(LOG_INFO, "CScannerStatusDlg: the job's cancel is asked about already");
    return;
  }
  job->Deferred().SetCancelPending(true);
  const uint64_t seen = GetBatchEndCount();
  const bool batchRunning = g_bScanRunning;
  g_pHLDObject->CancelScan();
  hide();
  // The cancelled batch queues its outputs at its end; only then is there anything to keep.
  if (batchRunning && !WaitForBatchEnd(seen)) {
    job->Deferred().SetCancelPending(false);
    job->EndCancelFlow();
    return;
  }
  const int answer =
      ShowPrompt2(UiText(179).toStdU16String(), UiText(178).toStdU16String(), UiText(173).toStdU16String(),
                  (SkinFolder() + QStringLiteral("warning icon_48x48.png")).toStdU16String(),
                  PROMPT_BTN_OK | PROMPT_BTN_CANCEL | PROMPT_YESNO, nullptr, nullptr, kKeep);
  if (answer == kKeep) {
    KeepCancelledPages(job);
  } else {
    DiscardCancelledPages(job);
  }
  job->EndCancelFlow();
}

void CScannerStatusDlg::KeepCancelledPages(const std::shared_ptr<CScanJob>& job) {
  DeferredOutFiles& deferred = job->Deferred();
  deferred.SetCancelPending(false);
  std::optional<DeferredOcrRun> run = deferred.TakeOcr();
  const std::vector<std::u16string> outputs = deferred.Take();
  deferred.TakeAll();
  if (run) {
    GetDeferredOcrThread().Start(std::move(*run), *COCRObject::GetInstance(), GetOcrStatus(), g_pHLDObject->m_Shell);
    return;
  }
  LogLine(LOG_INFO, "CScannerStatusDlg: pages kept, no OCR conversion was held back; %d outputs queued",
          static_cast<int>(outputs.size()));
  if (!job->Options().openImage) return;
  for (const std::u16string& output : outputs) g_pHLDObject->m_Shell.OpenFile(output);
}

// Only this job's files go: another job may have run meanwhile.
void CScannerStatusDlg::DiscardCancelledPages(const std::shared_ptr<CScanJob>& job) {
  job->Discard();
  EndScanSession(job);
  job->Deferred().SetCancelPending(false);
}
