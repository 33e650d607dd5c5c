#include "ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>

#include "TempFiles.h"
#include "WriterStamp.h"

namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kDigits = 6;
// A temporary name without a writer's stamp comes from an older version of the program, which
// could still be running: such a file goes only once it has not changed for this long.
constexpr std::time_t kUnstampedAge = 24 * 60 * 60;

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

// A file that another library wrote by its name reaches the disk before it takes its final
// name; 0 or the errno.
int SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// The new file keeps the permissions of the user's own file at the target. Whatever else is
// there may have been put there by another user (a link to a file of any mode, a file of theirs
// in a shared folder) and says nothing of who should read the output; nor is a rewritten file
// ever a set-id program.
void TakeModeOfOwnFile(int fd, const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
    ::fchmod(fd, st.st_mode & 0777);
}

// A rename that never replaces: file systems without RENAME_NOREPLACE still make hard links,
// which fail just as well on a name that is taken.
int RenameKeepingExisting(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target, std::string suffix, Existing existing)
    : m_strTarget(std::move(target)), m_strSuffix(std::move(suffix)), m_existing(existing) {}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open(mode_t newMode) {
  if (m_file != nullptr || m_strTarget.empty()) {
    m_error = EINVAL;
    return false;
  }
  const bool inPlace = IsTemporaryPath(m_strTarget);
  int fd = -1;
  if (inPlace) {
    m_strTemporary = m_strTarget;
    fd = ::open(m_strTemporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, newMode);
  }
  for (int attempt = 0; !inPlace && attempt < kNameAttempts && fd < 0; ++attempt) {
    m_strTemporary = m_strTarget + "." + writer_stamp::OfThisProcess() + "-" + RandomDigits() + m_strSuffix;
    fd = ::open(m_strTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    m_error = errno;
    m_strTemporary.clear();
    return false;
  }
  if (!inPlace) TakeModeOfOwnFile(fd, m_strTarget);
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
  m_error = MoveIntoPlace(m_strTemporary, m_strTarget, m_existing);
  if (m_error != 0) return Fail();
  m_strTemporary.clear();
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

std::string ReplacingFile::Detach() {
  if (m_file != nullptr) std::fclose(std::exchange(m_file, nullptr));
  return std::exchange(m_strTemporary, {});
}

int ReplacingFile::MoveIntoPlace(const std::string& temporary, const std::string& target, Existing existing) {
  if (const int error = SyncFile(temporary); error != 0 || temporary == target) return error;
  const int renamed = existing == Existing::kKeep ? RenameKeepingExisting(temporary, target)
                                                  : ::rename(temporary.c_str(), target.c_str());
  if (renamed != 0) return errno;
  SyncFolder(FolderOf(target));
  return 0;
}

namespace {

// Copies from to a new file at target, complete or not at all; 0 or the errno.
int CopyInto(const std::string& from, const std::string& target, ReplacingFile::Existing existing) {
  std::FILE* source = std::fopen(from.c_str(), "rbe");
  if (source == nullptr) return errno;
  ReplacingFile copy(target, ReplacingFile::kTemporarySuffix, existing);
  int error = copy.Open(0666) ? 0 : copy.Error();
  char buffer[64 * 1024];
  while (error == 0) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, source);
    if (got > 0 && std::fwrite(buffer, 1, got, copy.Stream()) != got) error = errno != 0 ? errno : EIO;
    if (got < sizeof buffer) break;
  }
  if (error == 0 && std::ferror(source) != 0) error = EIO;
  std::fclose(source);
  if (error == 0 && !copy.Commit()) error = copy.Error();
  return error;
}

}  // namespace

int ReplacingFile::MoveAcross(const std::string& from, const std::string& target, Existing existing) {
  const int error = MoveIntoPlace(from, target, existing);
  if (error != EXDEV) return error;
  if (const int copyError = CopyInto(from, target, existing); copyError != 0) return copyError;
  ::unlink(from.c_str());
  return 0;
}

int ReplacingFile::Descriptor() const { return m_file != nullptr ? ::fileno(m_file) : -1; }

namespace {

// The part of a temporary name between the target's name and the suffix: "<stamp>-NNNNNN", or
// "NNNNNN" alone in names of older versions; "" when name is no temporary name with suffix.
std::string_view UniquePart(std::string_view name, std::string_view suffix) {
  if (name.size() < 2 + kDigits + suffix.size() || !name.ends_with(suffix)) return {};
  name.remove_suffix(suffix.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view unique = name.substr(dot + 1);
  if (unique.size() < kDigits) return {};
  const std::string_view digits = unique.substr(unique.size() - kDigits);
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return {};
  if (unique.size() == kDigits) return unique;
  const std::string_view stamp = unique.substr(0, unique.size() - kDigits);
  if (!stamp.ends_with('-') || !writer_stamp::IsStamp(stamp.substr(0, stamp.size() - 1))) return {};
  return unique;
}

// The writer's private folder tells by its lock whether the writer runs. Where this start finds
// no such folder (the writer used another temporary folder, or lives in another mount
// namespace), the file is judged as one of an older version.
bool WriterGone(std::string_view unique, const struct stat& st) {
  const bool unchangedForADay = std::time(nullptr) - st.st_mtime > kUnstampedAge;
  if (unique.size() == kDigits) return unchangedForADay;
  switch (temp_files::StateOfWriter(unique.substr(0, unique.size() - kDigits - 1))) {
    case temp_files::WriterState::kRuns: return false;
    case temp_files::WriterState::kGone: return true;
    case temp_files::WriterState::kUnknown: return unchangedForADay;
  }
  return false;
}

}  // namespace

bool ReplacingFile::IsTemporaryName(const std::string& name, const std::string& suffix) {
  return !UniquePart(name, suffix).empty();
}

bool ReplacingFile::IsTemporaryPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return IsTemporaryName(slash == std::string::npos ? path : path.substr(slash + 1), kTemporarySuffix);
}

std::string ReplacingFile::TargetName(const std::string& name, const std::string& suffix) {
  const std::string_view unique = UniquePart(name, suffix);
  if (unique.empty()) return {};
  return name.substr(0, name.size() - suffix.size() - unique.size() - 1);
}

int ReplacingFile::RemoveLeftovers(const std::string& folder, const std::string& suffix,
                                   const std::vector<std::string>& targetEndings) {
  const auto ofATarget = [&](const std::string& name, std::size_t uniqueSize) {
    if (targetEndings.empty()) return true;
    const std::string target = name.substr(0, name.size() - suffix.size() - uniqueSize - 1);
    return std::any_of(targetEndings.begin(), targetEndings.end(), [&](const std::string& ending) {
      return target.size() > ending.size() && target.ends_with(ending);
    });
  };
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string_view unique = UniquePart(name, suffix);
    struct stat st {};
    if (unique.empty() || !ofATarget(name, unique.size()) ||
        ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || !WriterGone(unique, st))
      continue;
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}
