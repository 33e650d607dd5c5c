#include "support/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fenrowe {

namespace {
SmallFile Refused(const std::string& path, const std::string& why) {
  return {SmallFileResult::kRefused, {}, path + " is not read: " + why};
}

// Reads to the end, or until the file grows past maxBytes while it is read.
bool ReadAll(int fd, std::size_t maxBytes, std::string& text) {
  char chunk[65536];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > maxBytes) return false;
  }
  return true;
}
}  // namespace

// The type is checked on the opened file: opening a FIFO the usual way waits for a writer.
SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return Refused(path, std::strerror(errno));
  }
  struct stat info {};
  SmallFile file;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    file = Refused(path, "it is not a regular file");
  } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    file = Refused(path, "it is larger than " + std::to_string(maxBytes) + " bytes");
  } else if (fcntl(fd, F_SETFL, 0) != 0 || !ReadAll(fd, maxBytes, file.text)) {
    file = Refused(path, "it could not be read whole within " + std::to_string(maxBytes) + " bytes");
  } else {
    file.result = SmallFileResult::kRead;
  }
  close(fd);
  return file;
}

}  // namespace fenrowe
