// A user's job file that cannot be read (cut short, binary, too large, a folder or a FIFO in
// its place, a destination out of range) would disable its button for good. It is kept aside
// beside itself for the user to look at, and the button's shipped default takes its place.
#pragma once

#include <string>

namespace job_file_repair {

// True when something is at path (also a folder, a FIFO or a dangling link): a job file that
// then fails to load is damaged rather than missing.
bool IsDamaged(const std::string& path);

// Renames path to path + ".damaged" (or ".damaged.<n>" when that is taken) and copies
// defaults to path. The new name of the damaged file, "" when it could not be renamed
// (logged); a failed copy is logged and leaves path missing.
std::string KeepAside(const std::string& path, const std::string& defaults);

}  // namespace job_file_repair
