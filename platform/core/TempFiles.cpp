#include "TempFiles.h"

#include "TextConvert.h"
#include "WriterStamp.h"

#include <dirent.h>
#include <signal.h>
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
#include <vector>

namespace temp_files {
namespace {

std::mutex g_folderMutex;
std::string g_folder;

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

// Whether name is a private folder's, "Quillon-<writer's stamp>-XXXXXX", whose writer no longer
// runs. Folders of older versions carry the process id alone, "Quillon-<pid>-XXXXXX": theirs is
// gone when no process has that id.
bool WriterGone(std::string_view name) {
  const std::size_t prefix = sizeof kPrefix - 1;
  if (!name.starts_with(kPrefix) || name.size() < prefix + 8 || name[name.size() - 7] != '-') return false;
  const std::string_view owner = name.substr(prefix, name.size() - prefix - 7);
  if (writer_stamp::IsStamp(owner)) return !writer_stamp::WriterRuns(owner);
  if (!AllDigits(owner) || owner.size() > 7) return false;
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(owner)));
  return pid > 0 && pid != ::getpid() && ProcessGone(pid);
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
  return true;
}

std::vector<std::string> StaleTempFolders() {
  const std::string parent = SystemTempFolder();
  std::vector<std::string> stale;
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (!WriterGone(entry->d_name)) continue;
    const std::string path = parent + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) stale.push_back(path);
  }
  ::closedir(dir);
  return stale;
}

int RemoveStaleTempFolders() {
  int removed = 0;
  for (const std::string& folder : StaleTempFolders()) removed += ClearFolder(folder) ? 1 : 0;
  return removed;
}

std::string PrivateTempFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  struct stat st {};
  if (!g_folder.empty() && ::lstat(g_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return g_folder;
  }
  std::string templ = SystemTempFolder() + "/" + kPrefix + writer_stamp::OfThisProcess() + "-XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    g_folder.clear();
    return {};
  }
  g_folder = std::string(name.data()) + "/";
  return g_folder;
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
