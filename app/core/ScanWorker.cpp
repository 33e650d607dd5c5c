#include "ScanWorker.h"

#include <filesystem>
#include <string>

#include "platform/core/ProgramLog.h"
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "CScanThreads.h"
#include "ResultCodes.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanParamBuilder.h"
#include "ScanSessionFlags.h"
#include "ScanUiPort.h"
#include "UserCfgFiles.h"

namespace {

void EnsureButtonJobFile(int nButton) {
  const std::string user = GetMyCfgFilePathByType(CFG_FILE_BUTTON, nButton - 1);
  if (user.empty() || std::filesystem::exists(user)) return;
  const std::string shipped = GetMyCfgFilePathByType(CFG_FILE_DEF_BUTTON, nButton - 1);
  std::error_code error;
  std::filesystem::copy_file(shipped, user, error);
  if (error) LogLine(LOG_ERROR, "job file %s not copied from %s", user.c_str(), shipped.c_str());
}

void SelectJobSource(CHLDObject& hld) {
  int count = -1;
  hld.GetScanSourceCount(&count);
  hld.SetScanSource(ChooseScanSource(CCfgObject::GetInstance()->GetButtonCfg().nScanSource, count));
  int ignored = -1;
  hld.GetPaperSizeCount(&ignored);
  ignored = -1;
  hld.GetResolutionCount(&ignored);
}

}  // namespace

bool LoadJobOfButton(int nButton) {
  EnsureButtonJobFile(nButton);
  const int result = CCfgObject::GetInstance()->LoadButtonCfg(nButton - 1, true);
  if (result != 0) LogLine(LOG_ERROR, "job of button %d not loaded (%d)", nButton, result);
  return result == 0;
}

int ScanThreadProc() {
  if (!TryBeginScanBatch()) return 0;
  CHLDObject& hld = *g_pHLDObject;
  SelectJobSource(hld);
  const int result = hld.Scan();
  if (result == 0) return 0;
  g_bScanRunning = false;
  CCfgObject::GetInstance()->UpdateButtonCfg([](ButtonCfg& job) { job.bOpenfile = 0; });
  // No paper and a cancelled direct scan have ended the job already.
  if (result == result::kHldNoPaper || result == result::kHldDirectScanCancelled) return 0;
  if (ScanUiPort* ui = GetScanUiPort()) ui->ShowScanFailed();
  FinishScanJob(false);
  return 0;
}

CScanThreads& GetScanThreads() {
  static CScanThreads threads;
  return threads;
}

void StartScanThread() {
  GetScanThreads().Start([] { ScanThreadProc(); });
}
