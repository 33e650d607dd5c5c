/*
 * Creates folder chains by recursing from a path's last "/" up to the root, with UTF-16 paths
 * converted to the ANSI code page. It also answers whether a folder can take files, ignoring
 * trailing slashes when folders are compared.
 */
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
  // A name without "/" cannot be built, since its parent is not known.
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) {
    return false;
  }
  // The root "/" has no parent to create.
  if (slash > 0 && !CreateNarrowTree(folder.substr(0, slash))) {
    return false;
  }
  // A trailing "/" leaves an empty last component. "/a/b/" then rests on the recursion having
  // created "/a/b".
  if (slash + 1 < folder.size()) {
    ::mkdir(folder.c_str(), 0777);
  }
  // The result of mkdir is not checked, because another process may have made the folder
  // meanwhile. Only whether the folder exists counts.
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
  // A file directly under the root, such as "/x", gets "/" as its folder.
  return CreateFolderTree(slash == 0 ? std::u16string(u"/") : path.substr(0, slash));
}

namespace {

std::u16string WithoutTrailingSlash(std::u16string folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  return folder;
}

}  // namespace

bool SameFolder(const std::u16string& a, const std::u16string& b) {
  return WithoutTrailingSlash(a) == WithoutTrailingSlash(b);
}

std::u16string WritableFallback(const std::u16string& folder, const std::u16string& fallback) {
  if (fallback.empty() || SameFolder(folder, fallback) || FolderWriteError(fallback) != 0) return {};
  return fallback;
}

int FolderWriteError(const std::u16string& folder) {
  const std::u16string bare = WithoutTrailingSlash(folder);
  if (bare.empty()) return ENOENT;
  // errno is cleared first, so that a failure which sets nothing is reported as ENOENT.
  errno = 0;
  if (!CreateFolderTree(bare)) return errno != 0 ? errno : ENOENT;
  // Both write and search rights are needed to create files in a folder.
  return ::access(WStringToAnsi(bare).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}
