// Result codes of the hardware layer beyond the shared ones (ResultCodes.h).
#pragma once

#include "ResultCodes.h"

namespace fenrowe {

namespace hld_error {
inline constexpr int kBadArgument = -1;
inline constexpr int kNotConnected = -2;  // no model open, or the scanner is unplugged
inline constexpr int kNotFound = -3;      // no model folder among the names, index out of range
inline constexpr int kNotSupported = -4;  // the model does not offer it
inline constexpr int kNotStored = -5;     // the settings file could not be written
inline constexpr int kMailFailed = -20;
inline constexpr int kScanFailed = result::kHldScanFailed;
inline constexpr int kNoPaper = result::kHldNoPaper;
inline constexpr int kPageUnreadable = result::kHldPageUnreadable;
// As bar data only: the feeder jammed (the program's paper-jam warning).
inline constexpr int kPaperJam = 230;
}  // namespace hld_error

}  // namespace fenrowe
