#include "app/core/ScanJobCallbacks.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/core/ProgramLog.h"
#include "AppFolders.h"
#include "CCfgObject.h"
#include "CFileNamer.h"
#include "CScanJob.h"
#include "HandleStatusCode.h"
#include "ProcessScannedFiles.h"
#include "COCRObject.h"
#include "ResultCodes.h"
#include "ScanSessionFlags.h"
#include "ScanUiPort.h"
#include "TextConvert.h"
#include "UserCfgFiles.h"
#include "app/core/ScanSession.h"
#include "output/core/DeferredOcrThread.h"
#include "WindowMessages.h"

namespace {

// Why the running batch failed, as the hardware layer said just before its end (0: no word),
// and the page of the batch it failed on (0: none named).
std::atomic<int> g_nBatchError{0};
std::atomic<int> g_nBatchErrorPage{0};
std::atomic<int> g_nEndStepsRunning{0};

// The trampoline of the hardware layer's callbacks, which carry no context of their own.
std::atomic<ScanSession*> g_pCallbackSession{nullptr};

template <std::size_t N>
void CopyField(char16_t (&field)[N], const char16_t* text) {
  const std::u16string value(text);
  const std::size_t n = std::min(value.size(), N - 1);
  std::copy_n(value.c_str(), n, field);
  field[n] = u'\0';
}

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

// The continue prompt of a continuous job; true when the job goes on to its output. A job
// whose cancel became pending meanwhile is not asked: it goes to its output and its answer.
bool AskContinueAfterBatch(const std::shared_ptr<CScanJob>& job) {
  ScanSession* session = g_pCallbackSession.load();
  if (session == nullptr || !session->AskingToContinue(job)) return true;
  PostStatus(UPDATE_PAGE_DONE, 1);
  g_bScanRunning = false;
  ScanUiPort* ui = GetScanUiPort();
  const ContinueAnswer answer = ui != nullptr ? ui->AskContinue(job->Button()) : ContinueAnswer::kFinish;
  switch (answer) {
    case ContinueAnswer::kContinue:
      g_bScanRunning = false;
      session->ContinueAnswered(job);
      if (ui != nullptr) ui->PostPanel(SCAN_EVENT_CONTINUE, 1);
      return false;
    case ContinueAnswer::kDiscard:
      job->DeleteFiles();
      EndScanSession(job);
      return false;
    case ContinueAnswer::kFinish: break;
  }
  return true;
}

void KeepCancelledPages(CScanJob& job) {
  DeferredOutFiles& deferred = job.Deferred();
  deferred.SetCancelPending(false);
  std::optional<DeferredOcrRun> run = deferred.TakeOcr();
  const std::vector<std::u16string> outputs = deferred.Take();
  deferred.TakeAll();
  if (run) {
    job.NoteDeferredOcrOutput(run->output);
    GetDeferredOcrThread().Start(std::move(*run), *COCRObject::GetInstance(), GetOcrStatus(), job.Shell());
    return;
  }
  LogLine(LOG_INFO, "KeepCancelledPages: no OCR conversion was held back; %d outputs queued",
          static_cast<int>(outputs.size()));
  if (!job.Options().openImage) return;
  for (const std::u16string& output : outputs) job.Shell().OpenFile(output);
}

// The keep-or-discard answer of a job whose cancel is pending, asked once; true keeps the job.
// Only this job's files go on a discard.
bool AnswerCancelledJob(CScanJob& job) {
  if (!job.Deferred().CancelPending()) return true;
  // No batch runs while the question waits: the poll hears presses again, for the session to
  // refuse.
  g_bScanRunning = false;
  ScanUiPort* ui = GetScanUiPort();
  const bool keep = ui == nullptr || ui->AskKeepPages();
  if (keep) {
    KeepCancelledPages(job);
  } else {
    job.Discard();
    job.Deferred().SetCancelPending(false);
  }
  job.EndCancelFlow();
  return keep;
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
  // A page that the private folder's full disk did not take is no fault of the scanner.
  if (code == 0 || code == result::kHldScanFailed)
    if (std::u16string full = PageFolderFullNotice(); !full.empty()) message = std::move(full);
  if (message.empty()) message = StatusMessage(result::kHldScanFailed);
  ScanUiPort* ui = GetScanUiPort();
  if (message.empty() || ui == nullptr) return;
  const std::string details = FailedPageLine(code, page) + "Pages saved: " + std::to_string(pages);
  ui->ShowNotice(message + u"\n" + std::u16string(details.begin(), details.end()));
}

}  // namespace

void SetCallbackSession(ScanSession* session) { g_pCallbackSession.store(session); }

std::shared_ptr<CScanJob> CurrentScanJob() {
  ScanSession* session = g_pCallbackSession.load();
  return session != nullptr ? session->Job() : nullptr;
}

int OnGetFileNameCallback(char16_t* path) {
  const std::shared_ptr<CScanJob> job = CurrentScanJob();
  if (job == nullptr) {
    path[0] = u'\0';
    return 1;
  }
  const int result = job->GetNextFileName(path);
  // Told outside the job's lock: the status code reads settings too.
  if (const std::u16string notice = job->TakeFolderNotice(); !notice.empty())
    HandleStatusCode(STATUS_OUTPUT_FAILED, notice);
  return result;
}

int OnFileTransferredCallback(char16_t* path) {
  const std::shared_ptr<CScanJob> job = CurrentScanJob();
  if (job == nullptr) return 1;
  job->AddFile(path);
  if (const std::u16string notice = job->TakeFolderNotice(); !notice.empty())
    HandleStatusCode(STATUS_OUTPUT_FAILED, notice);
  return 1;
}

int OnScanBarCallback(int nType, int a, int b, int c) {
  ScanUiPort* ui = GetScanUiPort();
  switch (nType) {
    case kBarData:
      // Data with a negative code, or a jam's warning: why the batch is about to end early,
      // and on which page.
      if (a < 0 || a == STATUS_WARNING_230) {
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
  const std::shared_ptr<CScanJob> job = CurrentScanJob();
  if (job == nullptr) {
    LogLine(LOG_ERROR, "OnScanEndCallback: no job runs");
    return;
  }
  if (!bOK && !job->BatchCancelled()) ReportBatchEndedEarly(error, failedPage, job->GetFiles().size());
  const bool goOn = !(bOK && g_bScanRunning && job->Options().continuous) || AskContinueAfterBatch(job);
  // Every road clears the batch flag itself; clearing it here again could wipe out the flag
  // of the next batch that a continue answer has started meanwhile.
  if (goOn) FinishScanJob(job, true);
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

namespace {

// The final names of the job's files that are there (a print job may have removed its pages),
// in the log and, headless, on the terminal.
void ReportOutputs(const CScanJob& job, const ButtonCfg& record, const std::vector<std::u16string>& outputs) {
  std::u16string names;
  for (const std::u16string& output : outputs) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(WStringToAnsi(output)), error)) continue;
    LogLine(LOG_INFO, "FinishScanJob: job of button %d made %s", job.Button(), WStringToAnsi(output).c_str());
    names += (names.empty() ? u"" : u"\n") + output;
  }
  ScanUiPort* ui = GetScanUiPort();
  if (ui != nullptr && !names.empty()) ui->TellWithoutDisplay(record.szJobName, names);
}

}  // namespace

void FinishScanJob(const std::shared_ptr<CScanJob>& job, bool bOpenFolder) {
  if (ScanSession* session = g_pCallbackSession.load()) session->Ending(job);
  std::vector<std::u16string> pages = job->TakeFiles();
  // No page is named any more: the output step works on the job's settings alone.
  ButtonCfg record = job->Record();
  OutputContext context{record, job->Options(), job->HardwareLayer(), job->Shell(), PostStatus,
                        GetConvertLibraryPathA()};
  context.askDeleteAfterPrint = [] {
    ScanUiPort* ui = GetScanUiPort();
    return ui != nullptr ? ui->AskDeleteAfterPrint() : IDCANCEL;
  };
  context.reportStatus = HandleStatusCode;
  context.ocr = COCRObject::GetInstance();
  context.ocrStatus = GetOcrStatus();
  context.deferred = &job->Deferred();
  context.nameOwner = job.get();
  bool kept = true;
  context.answerCancel = [&] { return kept = AnswerCancelledJob(*job); };
  ProcessScannedFiles(pages, context);
  ReportOutputs(*job, record, context.outputs);
  // A job whose output step made nothing to deliver is asked now.
  if (job->Deferred().CancelPending()) kept = AnswerCancelledJob(*job);
  // The output step may have advanced the serial and chosen a printer.
  job->UpdateRecord([&](ButtonCfg& own) {
    own.nFileNameSN = record.nFileNameSN;
    CopyField(own.szPrinterName, record.szPrinterName);
  });
  if (!context.outputFolder.empty()) job->NoteOutputFolder(context.outputFolder);
  if (kept && bOpenFolder && job->OpensFolder()) job->Shell().OpenFile(job->OutputFolder());
  EndScanSession(job);
}

int SaveJobButtonCfg(int nButton, const CScanJob& job) {
  const ButtonCfg record = job.Record();
  const int startSerial = job.StartSerial();
  const std::string path = GetMyCfgFilePathByType(CFG_FILE_BUTTON, nButton - 1);
  return CCfgObject::GetInstance()->EditJobFile(path, record.m_nScanTo, false, [&](ButtonCfg& stored) {
    if (record.nFileNameSN != startSerial && stored.nFileNameSN == startSerial) stored.nFileNameSN = record.nFileNameSN;
    if (stored.szSaveFolder[0] == u'\0') CopyField(stored.szSaveFolder, record.szSaveFolder);
    if (stored.szPrinterName[0] == u'\0') CopyField(stored.szPrinterName, record.szPrinterName);
  });
}

int EndScanSession(const std::shared_ptr<CScanJob>& job) {
  if (job == nullptr || !job->MarkEnded()) return 1;
  ScanSession* session = g_pCallbackSession.load();
  if (session != nullptr && session->JobEnded(job)) g_bScanRunning = false;
  // An output held back for the keep answer keeps its name until it is written or dropped.
  std::set<std::u16string> held;
  for (std::u16string output : {job->Deferred().HeldOcrOutput(), job->DeferredOcrOutput()}) {
    if (!output.empty()) held.insert(std::move(output));
  }
  GetFileNamer()->ForgetJobNames(job.get(), held);
  if (const int saved = SaveJobButtonCfg(job->Button(), *job); saved != 0) {
    LogLine(LOG_ERROR, "EndScanSession: job of button %d not saved (%d)", job->Button(), saved);
  }
  if (ScanUiPort* ui = GetScanUiPort()) {
    ui->PostPanel(SCAN_EVENT_DONE, 0);
    ui->PostStatusDialog(UPDATE_RESET, 1);
  }
  // The one line that says a job is over: its output made, its settings saved.
  LogLine(LOG_INFO, "EndScanSession: job of button %d ended", job->Button());
  return 1;
}

bool IsBatchEndRunning() { return g_nEndStepsRunning.load() > 0; }
