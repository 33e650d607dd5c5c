// Reacts to a status code with the messages of the status message table.
#pragma once

#include <atomic>
#include <string>

#include "UIItemCfg.h"

class ScanUiPort;

// Codes that the program reports or reacts to.
enum StatusCode : int {
  STATUS_NO_PAPER = 106,
  STATUS_SCANNER_SCAN = 113,
  STATUS_SCANNER_CANCEL = 114,
  STATUS_PRINT_FAILED = 206,
  STATUS_OUTPUT_FAILED = 232,  // an output or a page could not be written where the job said
  STATUS_JOB_FILE_DAMAGED = 234,  // a job file was kept aside; the button runs its default job
  STATUS_OCR_FAILED = 235,        // a conversion failed or was cancelled; the pages are kept
  STATUS_MAIL_FAILED = 236,       // the outputs were not sent
  STATUS_SETTINGS_ELSEWHERE = 237,  // the user's settings were just made outside the program folder
  STATUS_NO_APPLICATION = 238,    // an application job names no application
  STATUS_PDF_FAILED = 239,        // no PDF was made (no converter); the pages are kept
  STATUS_UNKNOWN_COMPRESSION = 240,  // the TIFF files were written uncompressed
  STATUS_TEMP_FOLDER_FULL = 241,  // the disk of the private temporary folder took no page
  STATUS_PAGES_RECOVERED = 242,   // the start took an ended run's pages out of its folder
  STATUS_PRESS_REFUSED = 243,     // a press or request while the session asks: it starts nothing
  STATUS_SECOND_INSTANCE = 214,
  STATUS_ASK_CANCEL = 227,
  STATUS_NO_OCR_LANGUAGE = 229,
  STATUS_WARNING_230 = 230,
  STATUS_WARNING_231 = 231,
};

// Everything one reaction may touch, so the table walk can run on any table.
struct StatusCodeContext {
  const ErrorInfo* table = nullptr;
  int count = 0;
  bool bEnableDirectScan = false;
  std::atomic<bool>* pCancelScan = nullptr;  // set by the answer Cancel of code 227
  ScanUiPort* ui = nullptr;                  // none: nothing is shown
};

// Every enabled entry with the code reacts once, in table order; a code without an enabled
// entry does nothing. A detail that is not empty follows the entry's message on a line of its
// own wherever the message is shown.
void HandleStatusCodeIn(const StatusCodeContext& context, int nCode, const std::u16string& detail = {});

// The same on the configuration object's table, preferences and the installed window port.
// Runs on the caller's thread.
void HandleStatusCode(int nCode, const std::u16string& detail = {});

// The message of the first enabled entry with the code in the configuration object's table;
// empty when the code has none (the message is switched off).
std::u16string StatusMessage(int nCode);
