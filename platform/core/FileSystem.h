// File-system queries of the platform layer.
#pragma once

#include <string>

namespace fs_util {
bool FileExists(const std::string& path);       // a regular file or a folder
bool DirectoryExists(const std::string& path);
}  // namespace fs_util
