/*
 * Checks that files exist through stat and reads regular files within a size bound. Size and type
 * are checked on the opened descriptor before the file is handed over as a stream.
 */
#include "FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace fs_util {

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenRegularFile(const std::string& path, std::size_t maxBytes) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The flag is cleared again
  // before anything is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
                       static_cast<std::size_t>(st.st_size) <= maxBytes;
  // Clearing the flags makes later reads block normally. On any failure no stream owns the
  // descriptor, so it is closed here.
  std::FILE* file = regular && ::fcntl(fd, F_SETFL, 0) == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (file == nullptr) ::close(fd);
  return file;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file(OpenRegularFile(path, maxBytes));
  if (!file) return std::nullopt;
  std::string data;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    data.append(chunk, got);
    // The size is checked again while reading, because the file can grow after fstat.
    if (data.size() > maxBytes) return std::nullopt;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return data;
}

}  // namespace fs_util
