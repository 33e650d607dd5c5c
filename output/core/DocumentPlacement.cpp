#include "output/core/DocumentPlacement.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int kOtherNameAttempts = 100;

// A file that appeared at the name, or a folder of that name, not a folder that takes no file.
bool NameTaken(int error) { return error == EEXIST || error == EISDIR || error == ENOTEMPTY; }

}  // namespace

std::string ReserveNameBeside(const std::string& path) {
  ReplacingFile reserved(path, ReplacingFile::kTemporarySuffix, ReplacingFile::Existing::kKeep);
  if (!reserved.Open(0666)) {
    errno = reserved.Error();
    return {};
  }
  // The file stays, empty: the libraries write a temporary name in place, so it is the only name
  // the output ever has before its own.
  return reserved.Detach();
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
