#include "output/core/DocumentPlacement.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int kOtherNameAttempts = 100;

std::string ExtensionOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

// A file that appeared at the name, or a folder of that name, not a folder that takes no file.
bool NameTaken(int error) { return error == EEXIST || error == EISDIR || error == ENOTEMPTY; }

}  // namespace

std::string ReserveNameBeside(const std::string& path) {
  ReplacingFile reserved(path, ".part" + ExtensionOf(path), ReplacingFile::Existing::kKeep);
  if (!reserved.Open(0666)) {
    errno = reserved.Error();
    return {};
  }
  std::string name = reserved.Detach();
  // The libraries write their own file beside it and rename it over this name, which stays
  // unique by its stamp and random part.
  ::unlink(name.c_str());
  return name;
}

int MoveDocumentIntoPlace(const std::string& temporary, const std::string& path, ReplacingFile::Existing existing,
                          std::string& written) {
  written = path;
  int error = ReplacingFile::MoveAcross(temporary, written, existing);
  const std::size_t dot = path.rfind('.');
  for (int n = 1; NameTaken(error) && dot != std::string::npos && n <= kOtherNameAttempts; ++n) {
    char counter[16];
    std::snprintf(counter, sizeof counter, "_%03d", n);
    written = path.substr(0, dot) + counter + path.substr(dot);
    error = ReplacingFile::MoveAcross(temporary, written, ReplacingFile::Existing::kKeep);
  }
  return error;
}
