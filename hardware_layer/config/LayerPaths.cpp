/*
 * Works out the folders and files the layer uses: the library's own folder (found through dladdr
 * on a function of this library), the folder above it, the settings file beside it, and per-user
 * state and data folders taken from the XDG variables or the home folder. Resolve and
 * IsSafeRelativePath judge values from the settings against those folders, and MakeFolders creates
 * a path one part at a time. Nothing is cached: each call reads the environment and the loader
 * again.
 */
#include "config/LayerPaths.h"

#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace fenrowe {

namespace layer_paths {
namespace {
// HOME wins when it is set and non-empty; otherwise the password entry of the effective user is
// used, and "/tmp" when even that lookup fails.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_dir;
  return "/tmp";
}

// Example: with XDG_STATE_HOME unset and HOME=/home/u, ("XDG_STATE_HOME", "/.local/state") gives
// "/home/u/.local/state/quillon".
std::string XdgFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  // The XDG rules ignore relative values.
  const std::string base = (value && value[0] == '/') ? std::string(value) : HomeFolder() + underHome;
  return base + "/quillon";
}
}  // namespace

std::string LibraryFolder() {
  Dl_info info{};
  // dladdr on an address inside this library names the file the loader mapped, so the result
  // follows the library and not the working folder.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ProgramFolder() {
  const std::string library = LibraryFolder();
  const auto slash = library.rfind('/');
  // For a library in "/lib" the slash is at 0, so the result is "/lib/.." rather than an empty
  // string; a bare "." gives "./..".
  return slash == std::string::npos || slash == 0 ? library + "/.." : library.substr(0, slash);
}

bool IsSafeRelativePath(const std::string& value) {
  if (value.empty() || value.front() == '/' || value.front() == '\\') return false;
  // The loop runs once more after the last separator, with start equal to size, so the last part
  // is checked too. For example, "a/../b" fails on its second part, while "a/..b" passes.
  for (std::size_t start = 0; start <= value.size();) {
    const std::size_t end = std::min(value.find_first_of("/\\", start), value.size());
    if (value.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string SettingsFile() { return LibraryFolder() + "/Fenrowe.ini"; }

std::string Resolve(const std::string& value, const std::string& fallback) {
  if (value.empty()) return fallback;
  if (value[0] == '/') return value;
  return LibraryFolder() + "/" + value;
}

std::string UserStateFolder() { return XdgFolder("XDG_STATE_HOME", "/.local/state"); }

std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  // The search starts at 1 so a leading "/" makes no empty mkdir. "/a/b" tries "/a", then the
  // whole "/a/b"; EEXIST is accepted, and the stat below catches a file standing where a folder is
  // expected.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
}  // namespace layer_paths

}  // namespace fenrowe
