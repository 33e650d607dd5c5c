#include "FileSystem.h"

#include <sys/stat.h>

namespace fs_util {

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFileWithin(std::FILE* file, std::size_t maxBytes) {
  struct stat st {};
  return file != nullptr && ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
         static_cast<std::size_t>(st.st_size) <= maxBytes;
}

}  // namespace fs_util
