/*
 * Walks a status message table and, for each enabled entry with the code, shows its message with
 * the detail appended in the way the code calls for: a panel post or cancel press for scanner
 * requests, a question that sets the cancel flag, a status box, or a notice.
 */
#include "HandleStatusCode.h"

#include <string>

#include "ScanUiPort.h"
#include "WindowMessages.h"

namespace {

std::u16string MessageOf(const ErrorInfo& entry) {
  return entry.szMessage != nullptr ? std::u16string(entry.szMessage) : std::u16string();
}

void React(const StatusCodeContext& context, int nCode, const std::u16string& text) {
  ScanUiPort* ui = context.ui;
  switch (nCode) {
    case STATUS_SCANNER_SCAN:
      // The scanner's request never ends a running batch: the panel decides what it means.
      if (context.bEnableDirectScan && ui != nullptr) ui->PostPanel(SCAN_EVENT_DEVICE, 0);
      break;
    case STATUS_SCANNER_CANCEL:
      if (context.bEnableDirectScan && ui != nullptr) ui->PressStatusCancel();
      break;
    case STATUS_ASK_CANCEL: {
      // Without a window port the question counts as answered OK, so the cancel flag is stored
      // false rather than left as it was.
      const int answer = ui != nullptr ? ui->ShowStatusBox(text, true) : IDOK;
      if (context.pCancelScan != nullptr) context.pCancelScan->store(answer == IDCANCEL);
      break;
    }
    case STATUS_NO_OCR_LANGUAGE:
    case STATUS_WARNING_230:
    case STATUS_WARNING_231:
      if (ui != nullptr) ui->ShowStatusBox(text, false);
      break;
    case STATUS_NO_PAPER:
    case STATUS_PRINT_FAILED:
    case STATUS_OUTPUT_FAILED:
    case STATUS_JOB_FILE_DAMAGED:
    case STATUS_OCR_FAILED:
    case STATUS_MAIL_FAILED:
    case STATUS_NO_APPLICATION:
    case STATUS_PDF_FAILED:
    case STATUS_UNKNOWN_COMPRESSION:
    case STATUS_PAGES_RECOVERED:
    case STATUS_SETTINGS_ELSEWHERE:
    case STATUS_PRESS_REFUSED:
      // Without a word a button press would seem to do nothing.
      if (ui != nullptr) ui->ShowNotice(text);
      break;
    default: break;
  }
}

}  // namespace

void HandleStatusCodeIn(const StatusCodeContext& context, int nCode, const std::u16string& detail) {
  // A context without a table reacts to nothing; duplicate enabled entries each react, e.g. two
  // enabled 106 entries show two notices.
  if (context.table == nullptr) return;
  for (int i = 0; i < context.count; ++i) {
    const ErrorInfo& entry = context.table[i];
    if (entry.nErrorCode != nCode || entry.bShow == 0) continue;
    const std::u16string message = MessageOf(entry);
    React(context, nCode, detail.empty() ? message : message + u"\n" + detail);
  }
}
