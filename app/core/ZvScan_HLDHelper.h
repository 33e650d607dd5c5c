// The binding of the hardware layer (HLD/Fenrowe.so): one wrapper per exported function, same
// name and arguments. A wrapper whose function is missing returns CFG_ERR_NO_PROC (-99);
// GetLogCB then gives no callback and GetBuilderCfgValue no text. Callable from any thread.
#pragma once

#include "platform/core/CDllLoader.h"
#include "Fenrowe.h"

class ZvScan_HLDHelper {
 public:
  ZvScan_HLDHelper() = default;
  ZvScan_HLDHelper(const ZvScan_HLDHelper&) = delete;
  ZvScan_HLDHelper& operator=(const ZvScan_HLDHelper&) = delete;

  CDllLoader& GetDllLoader() { return m_DllLoader; }

  int Init(ScanInitNames names);
  int UnInit();
  int AutoScan();
  int InitLog();
  LogCallback GetLogCB();
  const char* GetBuilderCfgValue(const char* key);
  int GetImageParamCfgValue(const char* key);
  int GetButtonStatus(int* status);
  int SetAutoScanCallBack(AutoScanCallback callback);
  int setDeviceChangeCallback(DeviceChangeCallback callback);
  int GetSavePowerModeAvailable(int* available);
  int GetSavePowerModeTimeRange(int* time, int* minimum, int* maximum);
  int SetSavePowerMode(unsigned char on);
  int SetSavePowerModeTime(int minutes);
  int GetScanSourceCount(int* count);
  int GetPaperSizeCount(int* count);
  int GetResolutionCount(int* count);
  int GetFileNameTemplateCount(int* count);
  int GetScanSource(int index, char16_t* name);
  int GetPaperName(int index, char16_t* name);
  int SetScanSource(int index);
  int GetPaperSize(int index, double* x1, double* y1, double* x2, double* y2);
  int GetMaxResolution(int* dpi);
  int GetScannerType(int* type);
  int SetBarCallback(ScanBarCallback callback, void* context);
  int SetTransferCallback_File(ScanFileNameCallback name, ScanFileTransferredCallback file);
  int SetImageParam(ScanParam* param, int count);
  int SetEndCallback(ScanEndCallback callback);
  int HavePaper();
  int Scan();
  int CancelScan();
  int GetCurScannerName(char16_t* name);
  int BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char preview);
  int GetFileNameTemplate(int index, char16_t* templ);
  int AddFileNameTemplate(const char16_t* templ);
  int SendEmail(const char16_t* address, const char16_t* files);

 private:
  CDllLoader m_DllLoader;
};
