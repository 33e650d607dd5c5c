#include "ZvScan_HLDHelper.h"

#include "ResultCodes.h"

int ZvScan_HLDHelper::Init(ScanInitNames names) {
  return m_DllLoader.Call<decltype(&::Init)>("Init", CFG_ERR_NO_PROC, names);
}

int ZvScan_HLDHelper::UnInit() {
  return m_DllLoader.Call<decltype(&::UnInit)>("UnInit", CFG_ERR_NO_PROC);
}

int ZvScan_HLDHelper::AutoScan() {
  return m_DllLoader.Call<decltype(&::AutoScan)>("AutoScan", CFG_ERR_NO_PROC);
}

int ZvScan_HLDHelper::InitLog() {
  return m_DllLoader.Call<decltype(&::InitLog)>("InitLog", CFG_ERR_NO_PROC);
}

LogCallback ZvScan_HLDHelper::GetLogCB() {
  return m_DllLoader.Call<decltype(&::GetLogCB)>("GetLogCB", static_cast<LogCallback>(nullptr));
}

const char* ZvScan_HLDHelper::GetBuilderCfgValue(const char* key) {
  return m_DllLoader.Call<decltype(&::GetBuilderCfgValue)>("GetBuilderCfgValue", static_cast<const char*>(nullptr), key);
}

int ZvScan_HLDHelper::GetImageParamCfgValue(const char* key) {
  return m_DllLoader.Call<decltype(&::GetImageParamCfgValue)>("GetImageParamCfgValue", CFG_ERR_NO_PROC, key);
}

int ZvScan_HLDHelper::GetButtonStatus(int* status) {
  return m_DllLoader.Call<decltype(&::GetButtonStatus)>("GetButtonStatus", CFG_ERR_NO_PROC, status);
}

int ZvScan_HLDHelper::SetAutoScanCallBack(AutoScanCallback callback) {
  return m_DllLoader.Call<decltype(&::SetAutoScanCallBack)>("SetAutoScanCallBack", CFG_ERR_NO_PROC, callback);
}

int ZvScan_HLDHelper::setDeviceChangeCallback(DeviceChangeCallback callback) {
  return m_DllLoader.Call<decltype(&::setDeviceChangeCallback)>("setDeviceChangeCallback", CFG_ERR_NO_PROC, callback);
}

int ZvScan_HLDHelper::GetSavePowerModeAvailable(int* available) {
  return m_DllLoader.Call<decltype(&::GetSavePowerModeAvailable)>("GetSavePowerModeAvailable", CFG_ERR_NO_PROC, available);
}

int ZvScan_HLDHelper::GetSavePowerModeTimeRange(int* time, int* minimum, int* maximum) {
  return m_DllLoader.Call<decltype(&::GetSavePowerModeTimeRange)>("GetSavePowerModeTimeRange", CFG_ERR_NO_PROC, time, minimum, maximum);
}

int ZvScan_HLDHelper::SetSavePowerMode(unsigned char on) {
  return m_DllLoader.Call<decltype(&::SetSavePowerMode)>("SetSavePowerMode", CFG_ERR_NO_PROC, on);
}

int ZvScan_HLDHelper::SetSavePowerModeTime(int minutes) {
  return m_DllLoader.Call<decltype(&::SetSavePowerModeTime)>("SetSavePowerModeTime", CFG_ERR_NO_PROC, minutes);
}

int ZvScan_HLDHelper::GetScanSourceCount(int* count) {
  return m_DllLoader.Call<decltype(&::GetScanSourceCount)>("GetScanSourceCount", CFG_ERR_NO_PROC, count);
}

int ZvScan_HLDHelper::GetPaperSizeCount(int* count) {
  return m_DllLoader.Call<decltype(&::GetPaperSizeCount)>("GetPaperSizeCount", CFG_ERR_NO_PROC, count);
}

int ZvScan_HLDHelper::GetResolutionCount(int* count) {
  return m_DllLoader.Call<decltype(&::GetResolutionCount)>("GetResolutionCount", CFG_ERR_NO_PROC, count);
}

int ZvScan_HLDHelper::GetFileNameTemplateCount(int* count) {
  return m_DllLoader.Call<decltype(&::GetFileNameTemplateCount)>("GetFileNameTemplateCount", CFG_ERR_NO_PROC, count);
}

int ZvScan_HLDHelper::GetScanSource(int index, char16_t* name) {
  return m_DllLoader.Call<decltype(&::GetScanSource)>("GetScanSource", CFG_ERR_NO_PROC, index, name);
}

int ZvScan_HLDHelper::GetPaperName(int index, char16_t* name) {
  return m_DllLoader.Call<decltype(&::GetPaperName)>("GetPaperName", CFG_ERR_NO_PROC, index, name);
}

int ZvScan_HLDHelper::SetScanSource(int index) {
  return m_DllLoader.Call<decltype(&::SetScanSource)>("SetScanSource", CFG_ERR_NO_PROC, index);
}

int ZvScan_HLDHelper::GetPaperSize(int index, double* x1, double* y1, double* x2, double* y2) {
  return m_DllLoader.Call<decltype(&::GetPaperSize)>("GetPaperSize", CFG_ERR_NO_PROC, index, x1, y1, x2, y2);
}

int ZvScan_HLDHelper::GetMaxResolution(int* dpi) {
  return m_DllLoader.Call<decltype(&::GetMaxResolution)>("GetMaxResolution", CFG_ERR_NO_PROC, dpi);
}

int ZvScan_HLDHelper::GetScannerType(int* type) {
  return m_DllLoader.Call<decltype(&::GetScannerType)>("GetScannerType", CFG_ERR_NO_PROC, type);
}

int ZvScan_HLDHelper::SetBarCallback(ScanBarCallback callback, void* context) {
  return m_DllLoader.Call<decltype(&::SetBarCallback)>("SetBarCallback", CFG_ERR_NO_PROC, callback, context);
}

int ZvScan_HLDHelper::SetTransferCallback_File(ScanFileNameCallback name, ScanFileTransferredCallback file) {
  return m_DllLoader.Call<decltype(&::SetTransferCallback_File)>("SetTransferCallback_File", CFG_ERR_NO_PROC, name, file);
}

int ZvScan_HLDHelper::SetImageParam(ScanParam* param, int count) {
  return m_DllLoader.Call<decltype(&::SetImageParam)>("SetImageParam", CFG_ERR_NO_PROC, param, count);
}

int ZvScan_HLDHelper::SetEndCallback(ScanEndCallback callback) {
  return m_DllLoader.Call<decltype(&::SetEndCallback)>("SetEndCallback", CFG_ERR_NO_PROC, callback);
}

int ZvScan_HLDHelper::HavePaper() {
  return m_DllLoader.Call<decltype(&::HavePaper)>("HavePaper", CFG_ERR_NO_PROC);
}

int ZvScan_HLDHelper::Scan() {
  return m_DllLoader.Call<decltype(&::Scan)>("Scan", CFG_ERR_NO_PROC);
}

int ZvScan_HLDHelper::CancelScan() {
  return m_DllLoader.Call<decltype(&::CancelScan)>("CancelScan", CFG_ERR_NO_PROC);
}

int ZvScan_HLDHelper::GetCurScannerName(char16_t* name) {
  return m_DllLoader.Call<decltype(&::GetCurScannerName)>("GetCurScannerName", CFG_ERR_NO_PROC, name);
}

int ZvScan_HLDHelper::BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char preview) {
  return m_DllLoader.Call<decltype(&::BuildFileNameByTemplate)>("BuildFileNameByTemplate", CFG_ERR_NO_PROC, templ, serial, name, preview);
}

int ZvScan_HLDHelper::GetFileNameTemplate(int index, char16_t* templ) {
  return m_DllLoader.Call<decltype(&::GetFileNameTemplate)>("GetFileNameTemplate", CFG_ERR_NO_PROC, index, templ);
}

int ZvScan_HLDHelper::AddFileNameTemplate(const char16_t* templ) {
  return m_DllLoader.Call<decltype(&::AddFileNameTemplate)>("AddFileNameTemplate", CFG_ERR_NO_PROC, templ);
}

int ZvScan_HLDHelper::SendEmail(const char16_t* address, const char16_t* files) {
  return m_DllLoader.Call<decltype(&::SendEmail)>("SendEmail", CFG_ERR_NO_PROC, address, files);
}
