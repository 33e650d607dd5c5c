#include "TempFiles.h"

#include "TextConvert.h"
#include "WriterStamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace temp_files {
namespace {

std::mutex g_folderMutex;
std::string g_folder;
// Held on the private folder while this process may write there: the kernel lets go of it when
// the process ends, however it ends, so a later start tells a dead run's folder from a running
// one's by the lock alone, whatever process ids it sees (another PID namespace sees others).
int g_folderLock = -1;

std::string SystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

constexpr char kPrefix[] = "Quillon-";

// Empty files go (each a name taken for a page that was never written), then the folder when
// nothing else is left in it. True when the folder is gone.
bool ClearFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string path = folder + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(path.c_str());
  }
  ::closedir(dir);
  return ::rmdir(folder.c_str()) == 0;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The descriptor of folder locked exclusively without waiting; -1 when someone holds it or the
// folder is not there.
int LockFolder(const std::string& folder, int how = LOCK_EX | LOCK_NB) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, how) == 0) return fd;
  ::close(fd);
  return -1;
}

bool IsFolderOfTheUser(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The writer's stamp in a private folder's name, "Quillon-<stamp>-XXXXXX"; "" for any other name.
std::string_view StampOf(std::string_view name) {
  const std::size_t prefix = sizeof kPrefix - 1;
  if (!name.starts_with(kPrefix) || name.size() < prefix + 8 || name[name.size() - 7] != '-') return {};
  return name.substr(prefix, name.size() - prefix - 7);
}

// Folders of older versions carry the process id alone, "Quillon-<pid>-XXXXXX", and hold no
// lock: theirs is gone when no process has that id.
bool OlderVersionsWriterGone(std::string_view owner) {
  if (!AllDigits(owner) || owner.size() > 7) return false;
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(owner)));
  return pid > 0 && pid != ::getpid() && ProcessGone(pid);
}

// Makes the private folder and takes its lock. A start that judged the new folder dead in the
// moment before the lock was taken may have removed it meanwhile: then another is made.
bool MakeLockedFolder() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string templ = SystemTempFolder() + "/" + kPrefix + writer_stamp::OfThisProcess() + "-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) return false;
    const int fd = LockFolder(templ, LOCK_EX);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      if (g_folderLock >= 0) ::close(g_folderLock);
      g_folderLock = fd;
      g_folder = templ + "/";
      return true;
    }
    if (fd >= 0) ::close(fd);
  }
  return false;
}

}  // namespace

bool RemovePrivateTempFolder(std::string& kept) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  kept.clear();
  if (g_folder.empty()) return true;
  const std::string folder = g_folder.substr(0, g_folder.size() - 1);
  if (!ClearFolder(folder)) {
    kept = folder;
    return false;
  }
  g_folder.clear();
  ::close(std::exchange(g_folderLock, -1));
  return true;
}

StaleTempFolders::StaleTempFolders() {
  const std::string parent = SystemTempFolder();
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view owner = StampOf(entry->d_name);
    const std::string path = parent + "/" + entry->d_name;
    if (owner.empty() || !IsFolderOfTheUser(path)) continue;
    if (!writer_stamp::IsStamp(owner)) {
      if (OlderVersionsWriterGone(owner)) m_folders.push_back({path, -1});
      continue;
    }
    if (const int lock = LockFolder(path); lock >= 0) m_folders.push_back({path, lock});
  }
  ::closedir(dir);
}

StaleTempFolders::~StaleTempFolders() {
  for (const Folder& folder : m_folders)
    if (folder.lock >= 0) ::close(folder.lock);
}

std::vector<std::string> StaleTempFolders::Paths() const {
  std::vector<std::string> paths;
  for (const Folder& folder : m_folders) paths.push_back(folder.path);
  return paths;
}

int StaleTempFolders::Remove() const {
  int removed = 0;
  for (const Folder& folder : m_folders) removed += ClearFolder(folder.path) ? 1 : 0;
  return removed;
}

int RemoveStaleTempFolders() { return StaleTempFolders().Remove(); }

WriterState StateOfWriter(std::string_view stamp) {
  const std::string parent = SystemTempFolder();
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return WriterState::kUnknown;
  WriterState state = WriterState::kUnknown;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string path = parent + "/" + entry->d_name;
    if (StampOf(entry->d_name) != stamp || !IsFolderOfTheUser(path)) continue;
    const int lock = LockFolder(path, LOCK_SH | LOCK_NB);
    if (lock < 0) {
      state = WriterState::kRuns;
      break;
    }
    ::close(lock);
    state = WriterState::kGone;
  }
  ::closedir(dir);
  return state;
}

std::string PrivateTempFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  struct stat st {};
  if (!g_folder.empty() && ::lstat(g_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return g_folder;
  }
  g_folder.clear();
  return MakeLockedFolder() ? g_folder : std::string();
}

}  // namespace temp_files

namespace {

bool CopyOut(const std::string& text, char* buffer, std::size_t bufferSize) {
  if (buffer == nullptr || text.size() >= bufferSize) {
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

bool CopyOut(const std::u16string& text, char16_t* buffer, std::size_t bufferSize) {
  if (buffer == nullptr || text.size() >= bufferSize) {
    return false;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return true;
}

bool MakeTempFile(const std::string& suffix, std::string& path) {
  const std::string folder = temp_files::PrivateTempFolder();
  if (folder.empty()) {
    return false;
  }
  std::string templ = folder + "ZvXXXXXX" + suffix;
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  path = name.data();
  return true;
}

}  // namespace

bool MakeTempFileNameA(char* buffer, std::size_t bufferSize, const char* suffix) {
  std::string path;
  if (!MakeTempFile(suffix != nullptr ? suffix : "", path)) {
    return false;
  }
  if (!CopyOut(path, buffer, bufferSize)) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

bool MakeTempFileNameW(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix) {
  std::string path;
  if (!MakeTempFile(WideToAnsi(suffix), path)) {
    return false;
  }
  if (!CopyOut(AnsiToWString(path), buffer, bufferSize)) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

bool MakeTimeStampTempPath(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix) {
  const std::string folder = temp_files::PrivateTempFolder();
  if (folder.empty()) {
    return false;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  std::u16string path = AnsiToWString(folder + stamp);
  if (suffix != nullptr) {
    path += suffix;
  }
  return CopyOut(path, buffer, bufferSize);
}
