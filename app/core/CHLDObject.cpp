/*
 * Wraps the hardware layer for the program as a lazily created singleton. Start-up initialises the
 * scanners by their model names, and ShutDown (also run by the destructor) clears every callback
 * before UnInit. Each batch of a scan job follows a fixed order: paper size, batch callbacks,
 * image parameters, end callback and paper check. Only after all of them succeed does the job's
 * batch begin and the hardware layer scan.
 */
#include "CHLDObject.h"

#include "platform/core/ProgramLog.h"
#include "CCfgObject.h"
#include "CodePageHelpers.h"
#include "HandleStatusCode.h"
#include "ResultCodes.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanParamBuilder.h"
#include "ScanUiPort.h"
#include "TextConvert.h"
#include "WindowMessages.h"

// A second global pointer, cleared together with the instance in DeleteInstance.
CHLDObject* g_pHLDObject = nullptr;

namespace {

CHLDObject* g_pInstance = nullptr;
constexpr int kMaxModelNames = 10;

}  // namespace

CHLDObject* CHLDObject::GetInstance() {
  // Created on the first call, with no lock.
  if (g_pInstance == nullptr) g_pInstance = new CHLDObject();
  return g_pInstance;
}

void CHLDObject::DeleteInstance() {
  delete g_pInstance;
  g_pInstance = nullptr;
  g_pHLDObject = nullptr;
}

CHLDObject::CHLDObject() = default;

CHLDObject::~CHLDObject() { ShutDown(); }

void CHLDObject::ShutDown() {
  // m_bShutDown makes a later call, such as the destructor's after an explicit ShutDown, do
  // nothing.
  if (m_bShutDown) return;
  m_bShutDown = true;
  // Callbacks are cleared before UnInit, so none is registered while the layer shuts down.
  UnregisterCallbacks();
  UnInit();
  m_bConnected = false;
}

bool CHLDObject::InitAllScanners(const std::vector<std::u16string>& models) {
  std::vector<std::string> names;
  for (const std::u16string& model : models) {
    // At most kMaxModelNames models are passed; the rest are ignored.
    if (static_cast<int>(names.size()) == kMaxModelNames) break;
    std::string oem;
    WideToOemString(model.c_str(), oem);
    names.push_back(oem);
  }
  ScanInitNames record{};
  // record holds pointers into names, which is not changed again and outlives the Init call.
  for (std::size_t i = 0; i < names.size(); ++i) record.names[i] = names[i].c_str();
  const int result = Init(record);
  if (result == 0) m_bConnected = true;
  // The auto-scan callback follows the direct-scan preference whatever Init returned.
  if (CCfgObject::GetInstance()->GetPreference().bEnableDirectScan != 0) {
    SetAutoScanCallBack(OnAutoScanCallback);
  }
  return result == 0;
}

int CHLDObject::InitScanner(const std::u16string& model) {
  std::string oem;
  WideToOemString(model.c_str(), oem);
  ScanInitNames record{};
  record.names[0] = oem.c_str();
  return Init(record);
}

void CHLDObject::ShowScanStatus() {
  if (ScanUiPort* ui = GetScanUiPort()) ui->PostStatusDialog(UPDATE_SHOW, 0);
}

// Pages of earlier batches of the job still become its output before the job ends.
bool CHLDObject::AbortScan(const std::shared_ptr<CScanJob>& job) {
  FinishScanJob(job, false);
  return true;
}

int CHLDObject::CancelScan() {
  // The current job's batch is cancelled first, then the hardware layer's scan.
  if (const std::shared_ptr<CScanJob> job = CurrentScanJob()) job->CancelBatch();
  return ZvScan_HLDHelper::CancelScan();
}

void CHLDObject::UnregisterCallbacks() {
  SetAutoScanCallBack(nullptr);
  setDeviceChangeCallback(nullptr);
  SetEndCallback(nullptr);
  SetBarCallback(nullptr, nullptr);
  SetTransferCallback_File(nullptr, nullptr);
}

int CHLDObject::RegisterBatchCallbacks() {
  if (SetBarCallback(OnScanBarCallback, nullptr) != 0) {
    LogLine(LOG_ERROR, "SetBarCallBack失败");
    return -1;
  }
  SetTransferCallback_File(OnGetFileNameCallback, OnFileTransferredCallback);
  return 0;
}

// -13 and -19 end the job here; any other answer lets the scan start.
int CHLDObject::CheckPaper(const std::shared_ptr<CScanJob>& job) {
  const int paper = HavePaper();
  if (paper == result::kHldNoPaper) {
    HandleStatusCode(STATUS_NO_PAPER);
    // Without paper the user is told and the job finishes, which keeps the output of earlier
    // batches.
    AbortScan(job);
    return paper;
  }
  const bool directScan = CCfgObject::GetInstance()->GetPreference().bEnableDirectScan != 0;
  // The direct-scan cancel answer ends the job only while direct scan is on and m_bCancelScan is
  // set; otherwise the scan goes ahead.
  if (paper == result::kHldDirectScanCancelled && directScan && m_bCancelScan) {
    AbortScan(job);
    return paper;
  }
  return 0;
}

int CHLDObject::Scan(const std::shared_ptr<CScanJob>& job) {
  const JobOptions& options = job->Options();
  if (options.saveFolder.empty()) {
    LogLine(LOG_ERROR, "CHLDObject::Scan no pictures folder for the empty save folder");
    return -1;
  }
  // The block carries the resolution the job settled on, limited to the model's.
  ButtonCfg settings = job->Record();
  settings.nScanResolution = options.resolution;
  PaperRect paper;
  // The paper rectangle comes from the job's size setting; BuildScanParam takes the same
  // rectangle.
  if (GetPaperSize(settings.nScanSize, &paper.x1, &paper.y1, &paper.x2, &paper.y2) != 0) {
    LogLine(LOG_ERROR, "GetPaperSize失败");
    return -1;
  }
  if (RegisterBatchCallbacks() != 0) return -1;
  ScanParam param = BuildScanParam(settings, paper);
  if (SetImageParam(&param, 1) != 0) {
    LogLine(LOG_ERROR, "SetImageParam失败");
    return -1;
  }
  if (SetEndCallback(OnScanEndCallback) != 0) {
    LogLine(LOG_ERROR, "SetEndCallback失败");
    return -1;
  }
  // A non-zero paper result is returned with the job already finished; every earlier failure
  // returns -1 before the batch begins.
  if (const int paperResult = CheckPaper(job); paperResult != 0) return paperResult;
  job->BeginBatch();
  return ZvScan_HLDHelper::Scan();
}

// Reads nApplyWith from a fresh preference copy on each call.
int GetApplyWith() { return CCfgObject::GetInstance()->GetPreference().nApplyWith; }
