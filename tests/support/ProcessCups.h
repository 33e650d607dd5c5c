// The one private CUPS scheduler of a test process (libcups keeps the HOME and the server root
// it saw first, so a process never moves to a second one): started at the first call in a
// temporary folder of its own, stopped and removed when the process ends. Call it on the UI
// thread before anything else of the process asks CUPS, so that libcups there keeps the
// scheduler's home and the user's options land under UserOptionsFile().
#pragma once

#include <filesystem>

#include "PrivateCups.h"

PrivateCups& ProcessCups();
// The user's options file (lpoptions) that libcups writes for this process.
std::filesystem::path UserOptionsFile();
