/*
 * Builds a status-code context from a copy of the configuration's message table, the direct-scan
 * preference, the session's cancel flag and the window port, then lets the table walk react.
 */
#include "HandleStatusCode.h"

#include "CCfgObject.h"
#include "CHLDObject.h"
#include "ScanUiPort.h"

void HandleStatusCode(int nCode, const std::u16string& detail) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  ErrorInfo table[ERRORINFO_COUNT];
  cfg->CopyErrorInfo(table);
  StatusCodeContext context;
  context.table = table;
  context.count = ERRORINFO_COUNT;
  context.bEnableDirectScan = cfg->GetPreference().bEnableDirectScan != 0;
  // Without a session object, the cancel answer of code 227 sets nothing.
  context.pCancelScan = g_pHLDObject != nullptr ? &g_pHLDObject->m_bCancelScan : nullptr;
  context.ui = GetScanUiPort();
  HandleStatusCodeIn(context, nCode, detail);
}

std::u16string StatusMessage(int nCode) {
  ErrorInfo table[ERRORINFO_COUNT];
  CCfgObject::GetInstance()->CopyErrorInfo(table);
  for (const ErrorInfo& entry : table) {
    if (entry.nErrorCode == nCode && entry.bShow != 0 && entry.szMessage != nullptr) return entry.szMessage;
  }
  return {};
}
