#include "ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace {

constexpr int kNameAttempts = 100;

std::string RandomDigits() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::string digits = std::to_string(std::uniform_int_distribution<int>(0, 999999)(generator));
  return std::string(6 - digits.size(), '0') + digits;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself last through a power cut; file systems that cannot sync a folder
// still renamed the file, so a failure here is not the save's failure.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target, std::string suffix)
    : m_strTarget(std::move(target)), m_strSuffix(std::move(suffix)) {}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open(mode_t newMode) {
  if (m_file != nullptr || m_strTarget.empty()) {
    m_error = EINVAL;
    return false;
  }
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    m_strTemporary = m_strTarget + "." + RandomDigits() + m_strSuffix;
    fd = ::open(m_strTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    m_error = errno;
    m_strTemporary.clear();
    return false;
  }
  struct stat target {};
  if (::stat(m_strTarget.c_str(), &target) == 0 && S_ISREG(target.st_mode)) ::fchmod(fd, target.st_mode & 07777);
  m_file = ::fdopen(fd, "wb");
  if (m_file == nullptr) {
    m_error = errno;
    ::close(fd);
    return Fail();
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (m_file == nullptr) {
    if (m_error == 0) m_error = EBADF;
    return false;
  }
  // A write error seen by the stream earlier, one that only shows when the buffer is flushed,
  // one that only shows when the disk is told to keep the data, and one of the close itself.
  if (std::ferror(m_file) != 0) {
    m_error = EIO;
    return Fail();
  }
  if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0) {
    m_error = errno;
    return Fail();
  }
  std::FILE* file = std::exchange(m_file, nullptr);
  if (std::fclose(file) != 0) {
    m_error = errno;
    return Fail();
  }
  if (::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
    m_error = errno;
    return Fail();
  }
  m_strTemporary.clear();
  SyncFolder(FolderOf(m_strTarget));
  return true;
}

bool ReplacingFile::Fail() {
  Discard();
  return false;
}

void ReplacingFile::Discard() {
  if (m_file != nullptr) std::fclose(std::exchange(m_file, nullptr));
  if (!m_strTemporary.empty()) ::unlink(m_strTemporary.c_str());
  m_strTemporary.clear();
}
