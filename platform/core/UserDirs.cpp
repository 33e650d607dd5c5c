#include "UserDirs.h"

#include "FileSystem.h"
#include "ProgramLog.h"
#include "UserAccount.h"

#include <cstdlib>
#include <optional>
#include <sstream>

namespace user_dirs {
namespace {

std::string UserDirsFile(const std::string& home) {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    return std::string(config) + "/user-dirs.dirs";
  }
  return home + "/.config/user-dirs.dirs";
}

// Far larger than the few lines the desktop writes there.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// The file as the settings readers read theirs: a FIFO there would hold the start for ever, a
// huge file its memory. Either reads as no file, which leaves the folders in the home folder.
std::string ReadUserDirs(const std::string& path) {
  if (std::optional<std::string> content = fs_util::ReadRegularFile(path, kMaxUserDirsBytes)) return *content;
  if (fs_util::FileExists(path))
    LogLine(LOG_ERROR, "user_dirs: %s is not a regular file of at most %zu bytes: the home folder's Pictures and "
            "Documents are used", path.c_str(), kMaxUserDirsBytes);
  return {};
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of a shell-style assignment: quotes removed, "$HOME" expanded. Only the two forms
// the format allows are accepted: "$HOME/..." and an absolute path.
std::string ExpandValue(std::string value, const std::string& home) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
    return home + value.substr(5);
  }
  return !value.empty() && value.front() == '/' ? value : std::string();
}

std::string Folder(const char* key, const char* fallbackName) {
  const std::string home = user_account::HomeFolder();
  if (home.empty()) {
    return {};
  }
  std::string folder = ParseUserDirsValue(ReadUserDirs(UserDirsFile(home)), key, home);
  if (folder.empty()) {
    folder = home + "/" + fallbackName;
  }
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

}  // namespace

std::string ParseUserDirsValue(const std::string& content, const std::string& key, const std::string& home) {
  std::istringstream lines(content);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && Trim(line.substr(0, equals)) == key) {
      found = ExpandValue(Trim(line.substr(equals + 1)), home);
    }
  }
  return found;
}

std::string PicturesFolder() { return Folder("XDG_PICTURES_DIR", "Pictures"); }

std::string DocumentsFolder() { return Folder("XDG_DOCUMENTS_DIR", "Documents"); }

std::string StateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    return std::string(state) + "/quillon";
  }
  const std::string home = user_account::HomeFolder();
  return home.empty() ? std::string() : home + "/.local/state/quillon";
}

}  // namespace user_dirs
