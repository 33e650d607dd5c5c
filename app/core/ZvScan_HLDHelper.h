// The binding of the hardware layer (HLD/Fenrowe.so): one wrapper per exported function, same
// name and arguments, made from the function list Fenrowe.inc. A wrapper whose function is missing returns
// CFG_ERR_NO_PROC (-99); GetLogCB then gives no callback and GetBuilderCfgValue no text. Callable from any thread.
#pragma once

#include "platform/core/CDllLoader.h"
#include "Fenrowe.h"

class ZvScan_HLDHelper {
 public:
  ZvScan_HLDHelper() = default;
  ZvScan_HLDHelper(const ZvScan_HLDHelper&) = delete;
  ZvScan_HLDHelper& operator=(const ZvScan_HLDHelper&) = delete;

  CDllLoader& GetDllLoader() { return m_DllLoader; }

#define FENROWE_FUNCTION(result, name, parameters, arguments) result name parameters;
#include "Fenrowe.inc"
#undef FENROWE_FUNCTION

 private:
  CDllLoader m_DllLoader;
};
