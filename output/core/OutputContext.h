// What the output step works with, handed in by the end of the scan job: the job's settings
// (a copy that the caller stores back afterwards; the namer advances its serial number), the
// options the job settled on at its start, the hardware layer, the desktop shell, where status
// updates go and where the PDF converter is.
#pragma once

#include <functional>
#include <string>

#include "ButtonCfg.h"
#include "output/core/IDesktopShell.h"
#include "output/core/IHardwareLayer.h"
#include "output/core/JobOptions.h"

struct OutputContext {
  ButtonCfg& job;
  const JobOptions& options;
  IHardwareLayer& hld;
  IDesktopShell& shell;
  // Posts WM_UI_NOTIFY (code, value) to the scanner status dialog; may be empty.
  std::function<void(int code, int value)> postStatus;
  // The PDF converter library, loaded from here at the first PDF.
  std::string convertLibrary;
};
