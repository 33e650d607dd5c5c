/*
 * Reads a button's job settings, builds the job, and runs each of its batches on a worker thread.
 * ReadJobSettings first makes sure the user's job file exists. It then reads that file against the
 * scanner's current limits and derives the options. MakeScanJob builds a CScanJob on the hardware
 * layer's port and shell. StartScanThread runs ScanThreadProc, which claims g_bScanRunning,
 * selects the source and starts the scan; the flag is released here only when the scan does not
 * start.
 */
#include "ScanWorker.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/core/ProgramLog.h"
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "CScanJob.h"
#include "CScanThreads.h"
#include "ResultCodes.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanParamBuilder.h"
#include "ScanSessionFlags.h"
#include "ScanUiPort.h"
#include "TextConvert.h"
#include "UserDirs.h"
#include "UserCfgFiles.h"

namespace {

void EnsureButtonJobFile(int nButton) {
  // Buttons are numbered 1 to 4 but the file index is 0-based. A failed copy is only logged.
  const std::string user = GetMyCfgFilePathByType(CFG_FILE_BUTTON, nButton - 1);
  if (user.empty() || std::filesystem::exists(user)) return;
  const std::string shipped = GetMyCfgFilePathByType(CFG_FILE_DEF_BUTTON, nButton - 1);
  std::error_code error;
  std::filesystem::copy_file(shipped, user, error);
  if (error) LogLine(LOG_ERROR, "job file %s not copied from %s", user.c_str(), shipped.c_str());
}

// The limits of the scanner model in use, as far as the hardware layer can tell now.
JobLimits LimitsOf(CHLDObject& hld) {
  JobLimits limits;
  int count = 0;
  // The count is taken only when the call returns 0 and gives a positive value; otherwise the
  // limits keep their defaults.
  if (hld.GetPaperSizeCount(&count) == 0 && count > 0) limits.paperSizeCount = count;
  return limits;
}

void SelectJobSource(CHLDObject& hld, const CScanJob& job) {
  // Stays -1 when the call does not set it, and ChooseScanSource receives that value.
  int count = -1;
  hld.GetScanSourceCount(&count);
  hld.SetScanSource(ChooseScanSource(job.Record().nScanSource, count));
  // The paper-size and resolution counts are queried after the source is set, and their values are
  // dropped.
  int ignored = -1;
  hld.GetPaperSizeCount(&ignored);
  ignored = -1;
  hld.GetResolutionCount(&ignored);
}

}  // namespace

std::optional<JobSettings> ReadJobSettings(int nButton) {
  EnsureButtonJobFile(nButton);
  JobSettings settings;
  settings.nButton = nButton;
  if (const int result = CCfgObject::GetInstance()->ReadButtonJob(nButton - 1, LimitsOf(*g_pHLDObject), &settings.record); result != 0) {
    LogLine(LOG_ERROR, "job of button %d not read (%d)", nButton, result);
    return std::nullopt;
  }
  int maxResolution = 0;
  // A failed query counts as no known maximum (0).
  if (g_pHLDObject->GetMaxResolution(&maxResolution) != 0) maxResolution = 0;
  settings.options = MakeJobOptions(settings.record, g_pHLDObject->m_Captions, maxResolution,
                                    AnsiToWString(user_dirs::PicturesFolder()),
                                    AnsiToWString(user_dirs::DocumentsFolder()));
  return settings;
}

std::shared_ptr<CScanJob> MakeScanJob(const JobSettings& settings) {
  return std::make_shared<CScanJob>(g_pHLDObject->m_HardwareLayerPort, g_pHLDObject->m_Shell, settings.options,
                                    settings.record, settings.nButton);
}

int ScanThreadProc(const std::shared_ptr<CScanJob>& job) {
  // When another batch holds the flag, this one returns without touching the job.
  if (!TryBeginScanBatch()) return 0;
  CHLDObject& hld = *g_pHLDObject;
  SelectJobSource(hld, *job);
  const int result = hld.Scan(job);
  // On success the flag stays set while the batch runs.
  if (result == 0) return 0;
  g_bScanRunning = false;
  // In memory only: the stored setting stays for the next job.
  job->KeepFolderClosed();
  // No paper and a cancelled direct scan have ended the job already.
  if (result == result::kHldNoPaper || result == result::kHldDirectScanCancelled) return 0;
  if (ScanUiPort* ui = GetScanUiPort()) ui->ShowScanFailed();
  FinishScanJob(job, false);
  return 0;
}

CScanThreads& GetScanThreads() {
  static CScanThreads threads;
  return threads;
}

void StartScanThread(const std::shared_ptr<CScanJob>& job) {
  GetScanThreads().Start([job] { ScanThreadProc(job); });
}
