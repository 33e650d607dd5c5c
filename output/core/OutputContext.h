// What the output step works with, handed in by the end of the scan job: the job's settings
// (a copy that the caller stores back afterwards; the namer advances its serial number), the
// hardware layer, the caption lookup, the desktop shell and where status updates go.
#pragma once

#include <functional>
#include <string>

#include "ButtonCfg.h"
#include "output/core/CFormatCaptions.h"
#include "output/core/IDesktopShell.h"
#include "output/core/IHardwareLayer.h"

struct OutputContext {
  ButtonCfg& job;
  IHardwareLayer& hld;
  const CFormatCaptions& captions;
  IDesktopShell& shell;
  // Posts WM_UI_NOTIFY (code, value) to the scanner status dialog; may be empty.
  std::function<void(int code, int value)> postStatus;
  // The PDF converter library, loaded from here at the first PDF.
  std::string convertLibrary;
};
