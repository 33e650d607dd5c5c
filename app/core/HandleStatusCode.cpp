#include "HandleStatusCode.h"

#include "CCfgObject.h"
#include "CHLDObject.h"
#include "ScanUiPort.h"

void HandleStatusCode(int nCode) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  ErrorInfo table[ERRORINFO_COUNT];
  cfg->CopyErrorInfo(table);
  StatusCodeContext context;
  context.table = table;
  context.count = ERRORINFO_COUNT;
  context.bEnableDirectScan = cfg->GetPreference().bEnableDirectScan != 0;
  context.pCancelScan = g_pHLDObject != nullptr ? &g_pHLDObject->m_bCancelScan : nullptr;
  context.ui = GetScanUiPort();
  HandleStatusCodeIn(context, nCode);
}
