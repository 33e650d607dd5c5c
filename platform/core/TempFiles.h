// Temporary names inside a private folder of the user: $TMPDIR (or /tmp) + a folder of mode
// 0700 made unique for this process on first use, so no other user can see, replace or
// pre-create the page images that wait there.
#pragma once

#include <cstddef>
#include <string>

namespace temp_files {

// The private folder with its trailing "/", "" when it cannot be created. Thread-safe.
std::string PrivateTempFolder();

}  // namespace temp_files

// A unique file "Zv??????" + suffix, created empty and atomically (mkstemps) in the private
// folder; its full path goes to buffer (bufferSize units with the terminator). False when the
// folder or a unique name cannot be had, or when the path does not fit.
bool MakeTempFileNameA(char* buffer, std::size_t bufferSize, const char* suffix = nullptr);
bool MakeTempFileNameW(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix = nullptr);
// Private folder + local "YYYYMMDD_HHMMSS" + suffix; no file is created.
bool MakeTimeStampTempPath(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix);
