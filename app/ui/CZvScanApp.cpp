#include "CZvScanApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include "AppFolders.h"
#include "platform/core/ProgramLog.h"
#include "BuilderConfig.h"
#include "app/core/BrastelStartup.h"
#include "app/core/LanguageFileNotice.h"
#include "CBgrdlg.h"
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "widgets/CPrompt2Dlg.h"
#include "CScanThreads.h"
#include "CScanUiBridge.h"
#include "CScannerStatusDlg.h"
#include "CZvScanDlg.h"
#include "ConsoleQuestions.h"
#include "ExitSignals.h"
#include "HandleStatusCode.h"
#include "LeftoverOutputs.h"
#include "StrandedPages.h"
#include "InstanceLock.h"
#include "MessageBox.h"
#include "OCREngineStartup.h"
#include "COCRDetText.h"
#include "COCRObject.h"
#include "DeferredOcrThread.h"
#include "output/core/FolderPolicy.h"
#include "output/core/PeerCalls.h"
#include "TempFiles.h"
#include "COCRStatusDlg.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanSessionFlags.h"
#include "ScanWorker.h"
#include "widgets/UiEnv.h"
#include "UserCfgFiles.h"
#include "UserDirs.h"
#include "TempFiles.h"
#include "TextConvert.h"
#include "WindowMessages.h"
#include "output/core/ZvConvertLoader.h"

namespace {

const std::string kInstanceName = "ViRivi112311r2";
// How long shutdown lets a running job reach its end before it goes on regardless.
constexpr int kJobEndWaitMs = 120000;
// How long the exit waits for a print or mail server that does not answer.
constexpr int kPeerWaitMs = 3000;

bool ScanWorkOutstanding() { return g_bScanRunning || IsBatchEndRunning() || GetScanThreads().Running() > 0; }

// A recognition may take minutes: at exit each conversion is cancelled as it starts (the
// engine clears an earlier cancel when one begins), and its pages stay in the page folder.
void CancelOcrConversions() { COCRObject::GetInstance()->CancelProcess(); }

// The job's files are all written; only a print or mail server's answer is missing, and the
// thread that waits for it cannot be joined: the program ends without it.
[[noreturn]] void EndWithoutThePeer() {
  LogLine(LOG_ERROR, "CZvScanApp: the print or mail server does not answer; Quillon ends without its answer");
  std::string kept;
  temp_files::RemovePrivateTempFolder(kept);
  std::_Exit(0);
}

// Joins the deferred OCR run with its conversions cancelled the same way from a thread of its
// own, as the join blocks this one.
void JoinDeferredOcrCancelled() {
  std::jthread canceller([](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    while (!stop.stop_requested()) {
      CancelOcrConversions();
      woken.wait_for(lock, stop, std::chrono::milliseconds(50), [] { return false; });
    }
  });
  GetDeferredOcrThread().Join();
}

}  // namespace

bool InitCScannerHLD() {
  g_pHLDObject = CHLDObject::GetInstance();
  const std::string path = GetHLDLibraryPathA();
  if (!g_pHLDObject->GetDllLoader().Reload(path)) {
    ShowMessageBox(nullptr, QString::fromLocal8Bit("Dll load failed!\n" + path), QStringLiteral("Quillon"),
                   MB_TOPMOST | MB_ICONERROR);
    LogLine(LOG_FATAL, "CZvScanApp::InitCScannerHLD Load %s failed.", path.c_str());
    return false;
  }
  SetBuilderCfgSource(g_pHLDObject);
  ApplyBuilderImageFolder();
  return true;
}

bool InitHLDLog() {
  const int result = g_pHLDObject->InitLog();
  g_pfnLog = g_pHLDObject->GetLogCB();
  SetUiLog(g_pfnLog);
  SetConsoleQuestionLog(g_pfnLog);
  return result == 0;
}

// A name that is not UTF-8 names no model the settings could store or the layer could open: it
// is passed over, as is an entry the listing cannot read.
std::vector<std::u16string> ListModelFolders(const std::u16string& folder) {
  std::vector<std::u16string> models;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(std::filesystem::path(folder), error), end; !error && entry != end;
       entry.increment(error)) {
    std::u16string name;
    try {
      name = entry->path().filename().u16string();
    } catch (const std::exception&) {
      LogLine(LOG_WARN, "CZvScanApp: a model folder whose name is not UTF-8 is passed over");
      continue;
    }
    std::error_code typeError;
    if (!name.empty() && name[0] != u'.' && entry->is_directory(typeError)) models.push_back(name);
  }
  return models;
}

CZvScanApp::CZvScanApp() : m_pInstanceLock(std::make_unique<CInstanceLock>(kInstanceName)) {}

CZvScanApp::~CZvScanApp() {
  CCfgObject::DeleteInstance();
  ShutDownOCREngine();
  // The log function lives in the hardware layer, which is unloaded next.
  g_pfnLog = nullptr;
  SetUiLog(nullptr);
  SetConsoleQuestionLog(nullptr);
  CHLDObject::DeleteInstance();
  DeleteConvertHelper();
  m_pInstanceLock->Release();
}

// The lock does not follow XDG_RUNTIME_DIR: two instances started with different ones would
// both drive the scanner and make every page twice. Nor does it lie in the program folder, of
// which one user may have two.
CInstanceLock::Result CZvScanApp::TakeInstanceLock() {
  return m_pInstanceLock->TryAcquire(InstanceLockFolder(user_dirs::StateFolder()));
}

bool CZvScanApp::InitLibraries() {
  if (InitCScannerHLD()) InitHLDLog();
  if (!InitBrastel()) return false;
  InitOCREngine();
  return true;
}

bool CZvScanApp::LoadModelList() {
  m_vecScannerModels = ListModelFolders(GetModelFolder());
  if (!m_vecScannerModels.empty()) return true;
  ShowMessageBox(nullptr, QStringLiteral("Not find Scanner in MLD path!"), QStringLiteral("ZvScan"), MB_TOPMOST);
  return false;
}

void CZvScanApp::ConnectWindowLayer() {
  SetUiTextLookup([](int slot) { return std::u16string(CCfgObject::GetInstance()->GetUIText(slot)); });
  SetSkinFolderLookup([] { return GetImageFolder(); });
  m_pPromptFilter = new CContinuePromptCloseFilter(CPrompt2Dlg::GetInstance());
  CPrompt2Dlg::GetInstance()->installEventFilter(m_pPromptFilter);
}

void CZvScanApp::CreateWindows() {
  SetCallbackSession(&m_session);
  m_pStatusDlg = std::make_unique<CScannerStatusDlg>(m_session);
  m_pOCRStatusDlg = std::make_unique<COCRStatusDlg>();
  m_pOCRStatusPort = std::make_unique<COCRStatusPort>(*m_pOCRStatusDlg);
  m_pOCRDetText = std::make_unique<COCRDetText>();
  SetOcrStatus(m_pOCRStatusPort.get());
  m_pHost = std::make_unique<CBgrdlg>(m_vecScannerModels, m_session);
  m_pHost->CreatePanels();
  m_pBridge = std::make_unique<CScanUiBridge>(m_pStatusDlg->Handle(), m_pHost->m_pScanDlg->Handle(), *m_pHost);
  SetScanUiPort(m_pBridge.get());
}

void CZvScanApp::RunHost() {
  InstallExitSignalHandler([host = m_pHost.get()] { host->OnMenuExit(); });
  m_pHost->OnInitDialog();
  m_pHost->RunModal();
}

// The job in hand is cancelled or finished and its output made before anything it uses goes.
void CZvScanApp::FinishScanning() {
  // Every question open or still to come takes the answer that loses nothing: the continue
  // prompt finishes the job, the others are cancelled.
  EndModals();
  if (m_session.Handle(SessionEvent::kExit) == SessionAction::kCancelBatch) g_pHLDObject->CancelScan();
  QDeadlineTimer deadline(kJobEndWaitMs);
  const QDeadlineTimer peerDeadline(kPeerWaitMs);
  while (ScanWorkOutstanding() && !deadline.hasExpired()) {
    if (WaitingOnPeer() && peerDeadline.hasExpired()) EndWithoutThePeer();
    CancelOcrConversions();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (ScanWorkOutstanding()) LogLine(LOG_ERROR, "CZvScanApp: the scan job did not end before shutdown");
  g_pHLDObject->UnregisterCallbacks();
  // A job left open between batches still becomes its output.
  if (const std::shared_ptr<CScanJob> job = m_session.Job(); job && !ScanWorkOutstanding())
    FinishScanJob(job, false);
  GetScanThreads().JoinAll();
  // A kept job's OCR run ends before the engine goes.
  JoinDeferredOcrCancelled();
  g_pHLDObject->ShutDown();
}

void CZvScanApp::DestroyWindows() {
  SetScanUiPort(nullptr);
  SetCallbackSession(nullptr);
  SetOcrStatus(nullptr);
  m_pHost.reset();
  m_pOCRDetText.reset();
  m_pOCRStatusPort.reset();
  m_pOCRStatusDlg.reset();
  m_pStatusDlg.reset();
  m_pBridge.reset();
}

// A start that ends at once must not seem to do nothing: it says why on standard error and,
// through the hardware layer's log (loaded quietly for this alone), in the log.
void CZvScanApp::ReportSecondInstance() {
  const std::string& lock = m_pInstanceLock->Path();
  const std::string folder = lock.substr(0, lock.rfind('/') + 1);
  std::fprintf(stderr, "Quillon is already running (runtime folder %s, lock file %s); this start ends.\n",
               folder.c_str(), lock.c_str());
  InitAppFolders();
  g_pHLDObject = CHLDObject::GetInstance();
  if (!g_pHLDObject->GetDllLoader().Reload(GetHLDLibraryPathA())) return;
  InitHLDLog();
  LogLine(LOG_WARN, "Quillon is already running (runtime folder %s); this start ends", folder.c_str());
}

// Without the lock nobody can tell whether another instance drives the scanner: the start
// ends, saying why, and with a failure status.
void CZvScanApp::ReportNoInstanceLock() {
  const std::string& lock = m_pInstanceLock->Path();
  std::fprintf(stderr, "Quillon cannot take its instance lock (%s: %s); this start ends.\n",
               lock.empty() ? user_dirs::StateFolder().c_str() : lock.c_str(), m_pInstanceLock->Error().c_str());
  g_pHLDObject = CHLDObject::GetInstance();
  if (!g_pHLDObject->GetDllLoader().Reload(GetHLDLibraryPathA())) return;
  InitHLDLog();
  LogLine(LOG_FATAL, "Quillon cannot take its instance lock (%s); this start ends",
          m_pInstanceLock->Error().c_str());
}

// Page folders of runs that ended without clearing theirs go first, their pages taken out to
// the pictures folder (else the documents folder), with the unfinished outputs such a run left
// in the save folders; this run's own goes at its end, unless it holds pages that no output
// took in.
void CZvScanApp::RemoveTempFolders(bool atStart) {
  if (atStart) {
    // An ended run's pages have no job: they go where a job's go when its save folder fails.
    m_strStrandedNotice = RescueStrandedPages(
        FolderChain({}, AnsiToWString(user_dirs::PicturesFolder()), AnsiToWString(user_dirs::DocumentsFolder())));
    if (const int removed = temp_files::RemoveStaleTempFolders(); removed > 0)
      LogLine(LOG_INFO, "CZvScanApp: %d temporary folders of earlier runs removed", removed);
    if (const int removed = RemoveLeftoverOutputs(KnownSaveFolders()); removed > 0)
      LogLine(LOG_INFO, "CZvScanApp: %d unfinished outputs of earlier runs removed", removed);
    return;
  }
  std::string kept;
  if (!temp_files::RemovePrivateTempFolder(kept))
    LogLine(LOG_WARN, "CZvScanApp: the temporary folder %s is kept: it holds pages", kept.c_str());
}

// Its own texts may be the ones that are missing: the notice is one of the program's few
// English messages, shown once a start rather than at each showing of the panel.
void CZvScanApp::TellLanguageFileProblem() {
  const int language = CCfgObject::GetInstance()->GetPreference().nOSDLanguage;
  if (const std::u16string notice = LanguageFileNotice(language, GetBrastelFolderA()); !notice.empty())
    m_pBridge->ShowNotice(notice);
}

bool CZvScanApp::InitInstance() {
  // Headless, the boxes of the start (a library or the models missing) are printed and
  // answered at once instead of waiting for a click nobody can give.
  SetConsoleQuestions(IsHeadless());
  InitAppFolders();
  switch (TakeInstanceLock()) {
    case CInstanceLock::Result::kAcquired: break;
    case CInstanceLock::Result::kHeldElsewhere:
      ReportSecondInstance();
      HandleStatusCode(STATUS_SECOND_INSTANCE);
      return false;
    case CInstanceLock::Result::kCannotLock:
      ReportNoInstanceLock();
      m_nExitCode = 1;
      return false;
  }
  if (!InitLibraries() || !LoadModelList()) {
    m_nExitCode = 1;
    return false;
  }
  RemoveTempFolders(true);
  ConnectWindowLayer();
  CreateWindows();
  // Told once the windows can show it.
  if (!m_strStrandedNotice.empty()) HandleStatusCode(STATUS_PAGES_RECOVERED, m_strStrandedNotice);
  if (const std::string settings = TakeSettingsFolderNotice(); !settings.empty())
    HandleStatusCode(STATUS_SETTINGS_ELSEWHERE, AnsiToWString(settings));
  TellLanguageFileProblem();
  RunHost();
  FinishScanning();
  DestroyWindows();
  RemoveTempFolders(false);
  return false;
}

int CZvScanApp::ExitInstance() {
  CPrompt2Dlg::DeleteInstance();
  return m_nExitCode;
}
