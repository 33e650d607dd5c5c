// The ranges a stored job's settings must lie in before a scan may use them. A job file edited
// by hand, or written by a damaged program, can hold values that make every press fail
// silently (a paper size the model lacks) or every page fail (a template too long for any
// file name): such a value takes the value of the button's shipped default job.
#pragma once

#include <string>
#include <vector>

#include "ButtonCfg.h"

// The longest file-name template kept: its names stay far below the system's 255 bytes a name
// and 260 characters a page path however its fields expand.
inline constexpr int kMaxFileNameTemplateChars = 128;

// Far more paper sizes than any model lists: the bound while the model's count is not known.
inline constexpr int kMaxPaperSizes = 256;

struct JobLimits {
  int paperSizeCount = 0;  // the model's paper sizes; 0: not known, kMaxPaperSizes then
};

// Replaces each out-of-range setting of job by the same setting of defaults; the names of the
// settings replaced, in record order.
std::vector<std::string> SettleJobRecord(ButtonCfg& job, const ButtonCfg& defaults, const JobLimits& limits);
