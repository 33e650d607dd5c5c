#include "TempFiles.h"

#include "TextConvert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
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

}  // namespace

std::string PrivateTempFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  struct stat st {};
  if (!g_folder.empty() && ::lstat(g_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return g_folder;
  }
  std::string templ = SystemTempFolder() + "/Quillon-XXXXXX";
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
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::u16string path = AnsiToWString(folder + stamp);
  if (suffix != nullptr) {
    path += suffix;
  }
  return CopyOut(path, buffer, bufferSize);
}
