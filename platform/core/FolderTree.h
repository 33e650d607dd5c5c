// Creating the folders that a path needs. Paths are UTF-16, converted to the ANSI code page for
// the file system; "/" is the separator. The caller's text is never changed.
#pragma once

#include <string>

// Creates the folder and every missing parent (mode 0777 less the umask). True when the folder
// exists afterwards. A path without any "/" fails.
bool CreateFolderTree(const std::u16string& folder);
// Makes sure the folder of path exists: path itself, or with endsWithFileName the part before
// its last "/" (a path without one fails, creating nothing). An empty path fails.
bool EnsureFolderForPath(const std::u16string& path, bool endsWithFileName);

// 0 when files can be made in folder (with or without its trailing "/"; created when missing),
// else the errno that tells why not.
int FolderWriteError(const std::u16string& folder);
// True when a and b name one folder, whatever trailing "/" either has.
bool SameFolder(const std::u16string& a, const std::u16string& b);
// The fallback when folder cannot take files and fallback, another folder, can; else empty.
std::u16string WritableFallback(const std::u16string& folder, const std::u16string& fallback);
