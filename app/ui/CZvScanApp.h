// The life of the program: start-up in a fixed order (single instance, folders, the outside
// libraries, the scanner models, the windows), the run of the host window, and shutdown in the
// reverse order, with every scan thread and callback finished before what they use goes away.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InstanceLock.h"
#include "app/core/ScanSession.h"

class CBgrdlg;
class CScannerStatusDlg;
class COCRStatusDlg;
class COCRStatusPort;
class COCRDetText;
class CScanUiBridge;
class CContinuePromptCloseFilter;

class CZvScanApp {
 public:
  CZvScanApp();
  ~CZvScanApp();
  CZvScanApp(const CZvScanApp&) = delete;
  CZvScanApp& operator=(const CZvScanApp&) = delete;

  // Runs the whole program; false always (it has no loop of its own after the host's).
  bool InitInstance();
  // The exit code: 0, or 1 when the start failed (no configuration library, no scanner model)
  // or could not tell whether another instance runs.
  int ExitInstance();

  CInstanceLock::Result TakeInstanceLock();
  bool InitLibraries();
  bool LoadModelList();
  // Hands the window layer its texts, skin folder and the continue prompt's close rule.
  void ConnectWindowLayer();

  std::vector<std::u16string> m_vecScannerModels;

 private:
  void CreateWindows();
  void RunHost();
  void FinishScanning();
  void DestroyWindows();
  void ReportSecondInstance();
  void ReportNoInstanceLock();
  void RemoveTempFolders(bool atStart);
  void TellLanguageFileProblem();

  std::unique_ptr<CInstanceLock> m_pInstanceLock;
  // Lives longer than every window and callback that reaches it.
  ScanSession m_session;
  std::unique_ptr<CScannerStatusDlg> m_pStatusDlg;
  std::unique_ptr<COCRStatusDlg> m_pOCRStatusDlg;
  std::unique_ptr<COCRStatusPort> m_pOCRStatusPort;
  std::unique_ptr<COCRDetText> m_pOCRDetText;
  std::unique_ptr<CBgrdlg> m_pHost;
  std::unique_ptr<CScanUiBridge> m_pBridge;
  CContinuePromptCloseFilter* m_pPromptFilter = nullptr;
  int m_nExitCode = 0;
  // What the start told of pages that earlier runs left unsaved; "" when none.
  std::u16string m_strStrandedNotice;
};

bool InitCScannerHLD();
bool InitHLDLog();
// The model folder names under folder: directories whose name does not begin with ".".
std::vector<std::u16string> ListModelFolders(const std::u16string& folder);
