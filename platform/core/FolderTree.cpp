#include "FolderTree.h"

#include "FileSystem.h"
#include "TextConvert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool CreateNarrowTree(const std::string& folder) {
  if (fs_util::DirectoryExists(folder)) {
    return true;
  }
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) {
    return false;
  }
  // The root "/" has no parent to create.
  if (slash > 0 && !CreateNarrowTree(folder.substr(0, slash))) {
    return false;
  }
  if (slash + 1 < folder.size()) {
    ::mkdir(folder.c_str(), 0777);
  }
  return fs_util::DirectoryExists(folder);
}

}  // namespace

bool CreateFolderTree(const std::u16string& folder) {
  return !folder.empty() && CreateNarrowTree(WStringToAnsi(folder));
}

bool EnsureFolderForPath(const std::u16string& path, bool endsWithFileName) {
  if (path.empty()) {
    return false;
  }
  if (!endsWithFileName) {
    return CreateFolderTree(path);
  }
  const std::size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) {
    return false;
  }
  return CreateFolderTree(slash == 0 ? std::u16string(u"/") : path.substr(0, slash));
}

int FolderWriteError(const std::u16string& folder) {
  std::u16string bare = folder;
  while (bare.size() > 1 && bare.back() == u'/') bare.pop_back();
  if (bare.empty()) return ENOENT;
  errno = 0;
  if (!CreateFolderTree(bare)) return errno != 0 ? errno : ENOENT;
  return ::access(WStringToAnsi(bare).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}
