// What the output step works with, handed in by the end of the scan job: the job's settings
// (a copy that the caller stores back afterwards; the namer advances its serial number), the
// hardware layer, the caption lookup, the desktop shell and where status updates go.
#pragma once

#include <functional>

#include "ButtonCfg.h"
#include "CFormatCaptions.h"
#include "IDesktopShell.h"
#include "ZvScan_HLDHelper.h"

struct OutputContext {
  ButtonCfg& job;
  ZvScan_HLDHelper& hld;
  const CFormatCaptions& captions;
  IDesktopShell& shell;
  // Posts WM_UI_NOTIFY (code, value) to the scanner status dialog; may be empty.
  std::function<void(int code, int value)> postStatus;
};
