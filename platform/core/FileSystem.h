// File-system queries of the platform layer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace fs_util {
bool FileExists(const std::string& path);  // a regular file or a folder
bool DirectoryExists(const std::string& path);

// The largest settings or list file that is read. The largest file the program writes, a job
// file of six destinations full of 255-character texts that all need entities, stays under
// 600 KB; a larger file is refused before it is parsed, so that a runaway or planted file
// cannot take the program's memory and time.
inline constexpr std::size_t kMaxSettingsFileBytes = 4 * 1024 * 1024;

// True when the open stream is a regular file of at most maxBytes.
bool IsRegularFileWithin(std::FILE* file, std::size_t maxBytes);
}  // namespace fs_util
