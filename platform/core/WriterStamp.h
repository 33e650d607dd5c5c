// Who writes a temporary file: the writing process's id and start time, carried in the file's
// name. A later start tells by it a file whose writer is gone (left by a killed run) from one
// that another running program is still writing; the id alone would not do, as ids come back.
#pragma once

#include <string>
#include <string_view>

namespace writer_stamp {

// "<pid>-<start time in clock ticks since boot>" of this process.
std::string OfThisProcess();
// Whether text has the form of a stamp: digits, "-", digits.
bool IsStamp(std::string_view text);
// Whether the process that made stamp still runs. Anything that is not a stamp, or a process
// that cannot be looked at, counts as running: what it wrote is left alone.
bool WriterRuns(std::string_view stamp);

}  // namespace writer_stamp
