// File-system queries of the platform layer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace fs_util {
bool FileExists(const std::string& path);  // a regular file or a folder
bool DirectoryExists(const std::string& path);

// The largest settings or list file that is read. The largest file the program writes, a job
// file of six destinations full of 255-character texts that all need entities, stays under
// 600 KB; a larger file is refused before it is parsed, so that a runaway or planted file
// cannot take the program's memory and time.
inline constexpr std::size_t kMaxSettingsFileBytes = 4 * 1024 * 1024;

// The file at path opened for reading, or null when it is not a regular file of at most
// maxBytes. The type is checked on the opened file before anything is read: opening a FIFO
// for reading the usual way waits for a writer, for ever when there is none.
std::FILE* OpenRegularFile(const std::string& path, std::size_t maxBytes);

// The whole content of such a file; nothing when it cannot be opened or read or grows past
// maxBytes while it is read.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);
}  // namespace fs_util
