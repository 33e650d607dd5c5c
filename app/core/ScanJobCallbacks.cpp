#include "app/core/ScanJobCallbacks.h"

#include <atomic>
#include <string>
#include <vector>

#include "platform/core/ProgramLog.h"
#include "AppFolders.h"
#include "CCfgObject.h"
#include "CFileNamer.h"
#include "CHLDObject.h"
#include "CScanJob.h"
#include "HandleStatusCode.h"
#include "ProcessScannedFiles.h"
#include "COCRObject.h"
#include "ResultCodes.h"
#include "ScanSessionFlags.h"
#include "ScanUiPort.h"
#include "UserCfgFiles.h"
#include "WindowMessages.h"

namespace {

std::atomic<uint64_t> g_nBatchEnds{0};
// Why the running batch failed, as the hardware layer said just before its end (0: no word),
// and the page of the batch it failed on (0: none named).
std::atomic<int> g_nBatchError{0};
std::atomic<int> g_nBatchErrorPage{0};
std::atomic<int> g_nEndStepsRunning{0};

class EndStepMark {
 public:
  EndStepMark() { ++g_nEndStepsRunning; }
  ~EndStepMark() { --g_nEndStepsRunning; }
  EndStepMark(const EndStepMark&) = delete;
  EndStepMark& operator=(const EndStepMark&) = delete;
};

enum ScanBarType { kBarData = 0, kBarProgress = 1, kBarStage2 = 2, kBarPageDone = 3 };
enum AutoScanEvent { kAutoScanScan = 0, kAutoScanCancel = 1 };

bool DirectScanEnabled() { return CCfgObject::GetInstance()->GetPreference().bEnableDirectScan != 0; }

void PostStatus(int code, int value) {
  if (ScanUiPort* ui = GetScanUiPort()) ui->PostStatusDialog(code, value);
}

// The continue prompt of a continuous job; true when the job goes on to its output.
bool AskContinueAfterBatch() {
  PostStatus(UPDATE_PAGE_DONE, 1);
  g_bScanRunning = false;
  ScanUiPort* ui = GetScanUiPort();
  const ContinueAnswer answer = ui != nullptr ? ui->AskContinue(g_nJobButton) : ContinueAnswer::kFinish;
  switch (answer) {
    case ContinueAnswer::kContinue:
      g_bScanRunning = false;
      if (ui != nullptr) ui->PostPanel(SCAN_EVENT_CONTINUE, 1);
      return false;
    case ContinueAnswer::kDiscard:
      g_pScanJob->DeleteFiles();
      EndScanSession();
      return false;
    case ContinueAnswer::kFinish: break;
  }
  return true;
}

// The line of a notice that names the page a batch failed on, when the hardware layer named it.
std::string FailedPageLine(int code, int page) {
  if (page <= 0) return std::string();
  const char* what = code == result::kHldPageUnreadable ? "could not be read" : "could not be saved";
  return "Page " + std::to_string(page) + " of this scan " + what + ".\n";
}

// A batch that the hardware layer ended early without a cancel: a page could not be read, or
// the scanner went away. The user learns why, with the message of the hardware layer's code
// (the general scan failure when it gave none), which page it was, and how many pages the
// job's output holds.
void ReportBatchEndedEarly(int code, int page, std::size_t pages) {
  LogLine(LOG_ERROR, "OnScanEndCallback: the batch ended early (%d) at page %d; the job keeps %d pages", code, page,
          static_cast<int>(pages));
  std::u16string message = code != 0 ? StatusMessage(code) : std::u16string();
  if (message.empty()) message = StatusMessage(result::kHldScanFailed);
  ScanUiPort* ui = GetScanUiPort();
  if (message.empty() || ui == nullptr) return;
  const std::string details = FailedPageLine(code, page) + "Pages saved: " + std::to_string(pages);
  ui->ShowNotice(message + u"\n" + std::u16string(details.begin(), details.end()));
}

}  // namespace

int OnGetFileNameCallback(char16_t* path) {
  int result = 1;
  // The namer advances the job's serial number and may fill in its save folder.
  CCfgObject::GetInstance()->UpdateButtonCfg([&](ButtonCfg& job) { result = g_pScanJob->GetNextFileName(job, path); });
  // Told outside the settings' lock: the status code reads the settings too.
  if (const std::u16string notice = g_pScanJob->TakeFolderNotice(); !notice.empty())
    HandleStatusCode(STATUS_OUTPUT_FAILED, notice);
  return result;
}

int OnFileTransferredCallback(char16_t* path) {
  g_pScanJob->AddFile(path);
  return 1;
}

int OnScanBarCallback(int nType, int a, int b, int c) {
  ScanUiPort* ui = GetScanUiPort();
  switch (nType) {
    case kBarData:
      // Data with a negative code: why the batch is about to end early, and on which page.
      if (a < 0) {
        g_nBatchErrorPage = b;
        g_nBatchError = a;
      }
      return 1;
    case kBarProgress:
      if (ui != nullptr) ui->PostStatusDialog(UPDATE_PROGRESS, c);
      return ui != nullptr ? 1 : 0;
    case kBarStage2:
      if (ui != nullptr) ui->PostStatusDialog(UPDATE_STAGE2, c);
      return ui != nullptr ? 1 : 0;
    case kBarPageDone:
      if (ui != nullptr) ui->PostStatusDialog(UPDATE_PAGE_DONE, 0);
      return ui != nullptr ? 1 : 0;
    default: return nType;
  }
}

void OnScanEndCallback(bool bOK) {
  const EndStepMark mark;
  const int error = g_nBatchError.exchange(0);
  const int failedPage = g_nBatchErrorPage.exchange(0);
  if (!bOK && !g_pHLDObject->BatchCancelled()) ReportBatchEndedEarly(error, failedPage, g_pScanJob->GetFiles().size());
  const bool continuous = CCfgObject::GetInstance()->GetButtonCfg().bContinuousScan != 0;
  const bool goOn = !(bOK && g_bScanRunning && continuous) || AskContinueAfterBatch();
  if (goOn) FinishScanJob(true);
  // Every road has cleared the batch flag already; clearing it here again could wipe out the
  // flag of the next batch that a continue answer has started meanwhile.
  ++g_nBatchEnds;
}

void OnAutoScanCallback(int nEvent) {
  if (!DirectScanEnabled()) return;
  ScanUiPort* ui = GetScanUiPort();
  if (ui == nullptr) return;
  // A request never clears the batch flag: under a running batch the panel only confirms an
  // open continue prompt.
  if (nEvent == kAutoScanScan) ui->PostPanel(SCAN_EVENT_DEVICE, 0);
  if (nEvent == kAutoScanCancel) ui->PressStatusCancel();
}

void FinishScanJob(bool bOpenFolder) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  std::vector<std::u16string> pages = g_pScanJob->TakeFiles();
  ButtonCfg job = cfg->GetButtonCfg();
  const JobOptions options = g_pScanJob->Options();
  OutputContext context{
      job, options, g_pHLDObject->m_HardwareLayerPort, g_pHLDObject->m_Shell, PostStatus, GetConvertLibraryPathA()};
  context.askDeleteAfterPrint = [] {
    ScanUiPort* ui = GetScanUiPort();
    return ui != nullptr ? ui->AskDeleteAfterPrint() : IDCANCEL;
  };
  context.reportStatus = HandleStatusCode;
  context.ocr = COCRObject::GetInstance();
  context.ocrStatus = GetOcrStatus();
  ProcessScannedFiles(pages, context);
  cfg->SetButtonCfg(job);
  if (bOpenFolder && job.bOpenfile != 0) g_pHLDObject->m_Shell.OpenFile(options.saveFolder);
  EndScanSession();
}

int SaveJobButtonCfg(int nButton) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  const std::string path = GetMyCfgFilePathByType(CFG_FILE_BUTTON, nButton - 1);
  // Without the file's own destinations in the cache a save would write another file's.
  return cfg->WriteJobFile(path, path, cfg->GetButtonCfg());
}

int EndScanSession() {
  g_bScanRunning = false;
  g_bScanSession = false;
  GetFileNamer()->ForgetJobNames();
  if (const int saved = SaveJobButtonCfg(g_nJobButton); saved != 0) {
    LogLine(LOG_ERROR, "EndScanSession: job of button %d not saved (%d)", g_nJobButton.load(), saved);
  }
  if (ScanUiPort* ui = GetScanUiPort()) {
    ui->PostPanel(SCAN_EVENT_DONE, 0);
    ui->PostStatusDialog(UPDATE_RESET, 1);
  }
  return 1;
}

uint64_t GetBatchEndCount() { return g_nBatchEnds.load(); }

bool IsBatchEndRunning() { return g_nEndStepsRunning.load() > 0; }
