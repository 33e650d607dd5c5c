// Who writes a temporary file: the writing process's id and start time, carried in the file's
// name and in the name of the writer's private folder, whose lock tells a later start whether
// the writer still runs (TempFiles.h). The id alone would not tell writers apart, as ids come
// back.
#pragma once

#include <string>
#include <string_view>

namespace writer_stamp {

// "<pid>-<start time in clock ticks since boot>" of this process.
std::string OfThisProcess();
// Whether text has the form of a stamp: digits, "-", digits.
bool IsStamp(std::string_view text);

}  // namespace writer_stamp
