#include "CZvScanApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <filesystem>

#include "AppFolders.h"
#include "platform/core/ProgramLog.h"
#include "BuilderConfig.h"
#include "CBgrdlg.h"
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "CPrompt2Dlg.h"
#include "CScanThreads.h"
#include "CScanUiBridge.h"
#include "CScannerStatusDlg.h"
#include "CZvScanDlg.h"
#include "ExitSignals.h"
#include "HandleStatusCode.h"
#include "InstanceLock.h"
#include "MessageBox.h"
#include "OCREngineStartup.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanSessionFlags.h"
#include "ScanWorker.h"
#include "UiEnv.h"
#include "WindowMessages.h"

CZvScanApp* g_pApp = nullptr;

namespace {

const std::string kInstanceName = "ViRivi112311r2";
// How long shutdown lets a running job reach its end before it goes on regardless.
constexpr int kJobEndWaitMs = 120000;

bool ScanWorkOutstanding() { return g_bScanRunning || IsBatchEndRunning() || GetScanThreads().Running() > 0; }

// Answers the program's open questions so that the threads waiting for them go on: the
// continue prompt finishes the job, every other question takes its first answer.
void AnswerOpenQuestions() {
  CPrompt2Dlg* prompt = CPrompt2Dlg::GetInstance();
  if (prompt->isVisible()) prompt->done((prompt->m_nFlags & PROMPT_CONTINUE) != 0 ? PROMPT_ID_THIRD : IDOK);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog != prompt && dialog->isVisible() && dialog->isModal()) dialog->done(IDOK);
  }
}

}  // namespace

const std::vector<std::u16string>& GetScannerModels() {
  static const std::vector<std::u16string> none;
  return g_pApp != nullptr ? g_pApp->m_vecScannerModels : none;
}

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
  return result == 0;
}

bool InitBrastel() {
  CCfgObject* cfg = CCfgObject::GetInstance();
  const std::string path = GetBrastelLibraryPathA();
  if (!cfg->GetDllLoader().LoadOnce(path)) {
    LogLine(LOG_FATAL, "CZvScanApp::InitBrastel Load %s failed.", path.c_str());
    return false;
  }
  cfg->InitLanguage();
  return true;
}

std::vector<std::u16string> ListModelFolders(const std::u16string& folder) {
  std::vector<std::u16string> models;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), error)) {
    const std::u16string name = entry.path().filename().u16string();
    std::error_code typeError;
    if (!name.empty() && name[0] != u'.' && entry.is_directory(typeError)) models.push_back(name);
  }
  return models;
}

CZvScanApp::CZvScanApp() : m_pInstanceLock(std::make_unique<CInstanceLock>(kInstanceName)) { g_pApp = this; }

CZvScanApp::~CZvScanApp() {
  CCfgObject::DeleteInstance();
  ShutDownOCREngine();
  // The log function lives in the hardware layer, which is unloaded next.
  g_pfnLog = nullptr;
  SetUiLog(nullptr);
  CHLDObject::DeleteInstance();
  m_pInstanceLock->Release();
  if (g_pApp == this) g_pApp = nullptr;
}

bool CZvScanApp::CheckSingleInstance() { return !m_pInstanceLock->TryAcquire(); }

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
  m_pStatusDlg = std::make_unique<CScannerStatusDlg>();
  m_pHost = std::make_unique<CBgrdlg>();
  m_pHost->CreatePanels();
  m_pBridge = std::make_unique<CScanUiBridge>(m_pStatusDlg->Handle(), m_pHost->m_pScanDlg->Handle(),
                                              m_pHost->Handle());
  SetScanUiPort(m_pBridge.get());
}

void CZvScanApp::RunHost() {
  InstallExitSignalHandler([host = m_pHost.get()] { host->OnMenuExit(); });
  m_pHost->OnInitDialog();
  m_pHost->RunModal();
}

// The job in hand is cancelled or finished and its output made before anything it uses goes.
void CZvScanApp::FinishScanning() {
  if (g_bScanRunning) g_pHLDObject->CancelScan();
  QDeadlineTimer deadline(kJobEndWaitMs);
  while (ScanWorkOutstanding() && !deadline.hasExpired()) {
    AnswerOpenQuestions();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (ScanWorkOutstanding()) LogLine(LOG_ERROR, "CZvScanApp: the scan job did not end before shutdown");
  g_pHLDObject->UnregisterCallbacks();
  // A job left open between batches still becomes its output.
  if (g_bScanSession && !ScanWorkOutstanding()) FinishScanJob(false);
  GetScanThreads().JoinAll();
  g_pHLDObject->ShutDown();
}

void CZvScanApp::DestroyWindows() {
  SetScanUiPort(nullptr);
  m_pHost.reset();
  m_pStatusDlg.reset();
  m_pBridge.reset();
}

bool CZvScanApp::InitInstance() {
  if (CheckSingleInstance()) {
    HandleStatusCode(STATUS_SECOND_INSTANCE);
    return false;
  }
  InitAppFolders();
  if (!InitLibraries() || !LoadModelList()) return false;
  ConnectWindowLayer();
  CreateWindows();
  RunHost();
  FinishScanning();
  DestroyWindows();
  return false;
}

int CZvScanApp::ExitInstance() {
  CPrompt2Dlg::DeleteInstance();
  return 0;
}
