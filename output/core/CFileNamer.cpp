#include "output/core/CFileNamer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Fenrowe.h"
#include "FolderTree.h"
#include "TempFiles.h"
#include "TextConvert.h"

namespace {

// A dangling link counts as taken: writing through it would create a file elsewhere.
bool PathTaken(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(WStringToAnsi(path), error).type() != std::filesystem::file_type::not_found;
}

std::u16string WithSlash(std::u16string folder) {
  if (folder.empty()) return folder;
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  if (folder.back() != u'/') folder += u'/';
  return folder;
}

std::u16string Numbered(int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "_%03d", n);
  return AnsiToWString(digits);
}

}  // namespace

CFileNamer* GetFileNamer() {
  static CFileNamer namer;
  return &namer;
}

std::u16string CFileNamer::SafeNameComponent(const std::u16string& name) {
  std::u16string safe = name;
  for (char16_t& c : safe)
    if (c == u'/' || c == u'\\' || c == u';' || c < 0x20 || c == 0x7f) c = u'_';
  return safe;
}

std::u16string CFileNamer::MakeOutputFileName(ButtonCfg& job, IHardwareLayer& hld, const std::u16string& folder,
                                              const std::u16string& extension, const void* owner) {
  char16_t name[HLD_PATH_CHARS] = {};
  hld.BuildFileNameByTemplate(job.szFileNameTemplate, &job.nFileNameSN, name, 0);
  name[HLD_PATH_CHARS - 1] = u'\0';
  const std::u16string base = SafeNameComponent(name);
  if (folder.empty()) return {};
  const std::u16string dir = WithSlash(folder);
  CreateFolderTree(dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir);

  std::lock_guard lock(m_mutex);
  const auto taken = [&](const std::u16string& path) {
    return m_jobNames.count(path) != 0 || (!job.bOverWrite && PathTaken(path));
  };
  std::u16string path = dir + base + u"." + extension;
  for (int n = 1; taken(path); ++n) path = dir + base + Numbered(n) + u"." + extension;
  m_jobNames.emplace(path, owner);
  return path;
}

void CFileNamer::ReleaseName(const std::u16string& path) {
  std::lock_guard lock(m_mutex);
  m_jobNames.erase(path);
}

void CFileNamer::ForgetJobNames(const void* owner, const std::set<std::u16string>& kept) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_jobNames, [&](const auto& name) { return name.second == owner && kept.count(name.first) == 0; });
}

namespace {

// What a file the user makes gets: read-write for all, less the umask. Read from the kernel's
// account of the process, since asking umask() for it would change it for every thread.
mode_t UserFileMode() {
  static const mode_t mode = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("Umask:")) return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    }
    return static_cast<mode_t>(0644);
  }();
  return mode;
}

}  // namespace

std::u16string CFileNamer::MakeTempImageName(const std::u16string& extension) const {
  const std::string folder = temp_files::PrivateTempFolder();
  if (folder.empty()) return {};
  const std::string suffix = "." + WStringToAnsi(extension);
  std::string pattern = folder + "QLXXXXXX" + suffix;
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  // The page keeps the mode when it becomes an output, or is kept for the user after a failure;
  // the private folder guards it until then.
  ::fchmod(fd, UserFileMode());
  ::close(fd);
  return AnsiToWString(pattern);
}
