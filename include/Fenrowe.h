// The hardware layer Fenrowe (HLD/Fenrowe.so): the 36 functions the program binds by name,
// declared from their list in Fenrowe.inc.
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
// Type 0 comes once, just before the end callback with false, when a page failed: a is the
// reason, -21 (result::kHldPageUnreadable) when the page image could not be read or -9 when
// its file could not be written; b is the number of the page in the batch, 1 for the first.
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

#define FENROWE_FUNCTION(result, name, parameters, arguments) result name parameters;
#include "Fenrowe.inc"
#undef FENROWE_FUNCTION

}  // extern "C"
