// The hardware layer Fenrowe (HLD/Fenrowe.so): the 36 functions the program binds by name.
//
// Contract: C linkage; every function returns an int, 0 = success, unless noted; none throws.
// Wide texts are UTF-16 (char16_t). Output arguments are written only on success. Callbacks
// run on threads of the library's own; the program must not touch windows from them.
// A text returned by GetBuilderCfgValue is owned by the library and stays valid until UnInit.
#pragma once

#include "ScanParam.h"

extern "C" {

// Log levels of the log callback.
enum LogLevel : int {
  LOG_TRACE = 1,
  LOG_DEBUG = 2,
  LOG_INFO = 3,
  LOG_WARN = 4,
  LOG_ERROR = 5,
  LOG_FATAL = 6,
};

typedef void (*LogCallback)(int level, const char* format, ...);
// Progress: type 0 data, 1 progress percent in c, 2 second-stage percent in c, 3 page done.
typedef int (*ScanBarCallback)(int nType, int a, int b, int c);
// Name: the program writes the next page's full path (at most HLD_PATH_CHARS units with the
// terminator) into the buffer; the extension chooses the page's file format.
typedef int (*ScanFileNameCallback)(char16_t* path);
// File: the page at this path is complete.
typedef int (*ScanFileTransferredCallback)(char16_t* path);
typedef void (*ScanEndCallback)(bool bOK);
// Auto scan: 0 = the scanner asks for a scan, 1 = it asks to cancel.
typedef void (*AutoScanCallback)(int nEvent);
// Device change: non-zero = the scanner is gone, 0 = it is back.
typedef void (*DeviceChangeCallback)(int bRemoved);

// Up to ten model names (8-bit, OEM code page); entries after the last name are null.
struct ScanInitNames {
  const char* names[10];
};

enum { HLD_PATH_CHARS = 260, HLD_PAPER_NAME_CHARS = 104, HLD_SCANNER_NAME_CHARS = 260 };

// GetButtonStatus values.
enum { HLD_BUTTON_NONE = 0, HLD_BUTTON_1 = 4, HLD_BUTTON_2 = 8, HLD_BUTTON_3 = 32, HLD_BUTTON_4 = 64 };

int Init(ScanInitNames names);
int UnInit();
int AutoScan();
int InitLog();
LogCallback GetLogCB();
const char* GetBuilderCfgValue(const char* key);  // null or empty = not set
int GetImageParamCfgValue(const char* key);       // the value itself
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
int GetScanSource(int index, char16_t* name /* HLD_PATH_CHARS */);
int GetPaperName(int index, char16_t* name /* HLD_PAPER_NAME_CHARS */);
int SetScanSource(int index);
int GetPaperSize(int index, double* x1, double* y1, double* x2, double* y2);  // inches
int GetMaxResolution(int* dpi);
int GetScannerType(int* type);  // non-zero: duplex, two-side merge offered
int SetBarCallback(ScanBarCallback callback, void* context);
int SetTransferCallback_File(ScanFileNameCallback name, ScanFileTransferredCallback file);
int SetImageParam(ScanParam* param, int count);
int SetEndCallback(ScanEndCallback callback);
int HavePaper();  // -13 = no paper
int Scan();       // 0 = started, the batch ends in the end callback; -9 = failed
int CancelScan();
int GetCurScannerName(char16_t* name /* HLD_SCANNER_NAME_CHARS */);
// name: without folder or extension, always one path component; serial may advance.
int BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name /* HLD_PATH_CHARS */,
                            unsigned char preview);
int GetFileNameTemplate(int index, char16_t* templ /* HLD_PATH_CHARS */);
int AddFileNameTemplate(const char16_t* templ);
// files: full paths joined by ";" (a page path never contains ';').
int SendEmail(const char16_t* address, const char16_t* files);

}  // extern "C"
