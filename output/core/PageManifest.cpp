/*
 * Writes and reads page notes. A note is a file named output, six random characters and ".pages",
 * kept in the private temporary folder. Its first line is the output's path and each further line
 * is a page's path. Scanning a folder credits a note's pages to its output only when that output
 * exists as a regular file whose modification time is no older than the note's.
 */
#include "PageManifest.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "TempFiles.h"
#include "TextConvert.h"
#include "platform/core/ProgramLog.h"

namespace {

constexpr const char* kSuffix = ".pages";

// When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
// returned.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool NewerOrSame(const struct timespec& a, const struct timespec& b) {
  // Equal times count as newer, so an output written within the same timestamp as its note still
  // counts.
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// The pages of the note at path when its output was written after it.
void AddPagesOfWrittenOutput(const std::string& path, std::set<std::string>& pages) {
  std::ifstream note(path);
  std::string output;
  struct stat noted {}, written {};
  if (!std::getline(note, output) || ::stat(path.c_str(), &noted) != 0 || ::stat(output.c_str(), &written) != 0 ||
      !S_ISREG(written.st_mode) || !NewerOrSame(written.st_mtim, noted.st_mtim))
    return;
  for (std::string page; std::getline(note, page);) pages.insert(NameOf(page));
}

}  // namespace

std::string NotePagesOfOutput(const std::u16string& output, const std::vector<std::u16string>& pages) {
  const std::string folder = temp_files::PrivateTempFolder();
  if (folder.empty()) return {};
  std::string path = folder + "outputXXXXXX" + kSuffix;
  // mkstemps fills in the six X's while leaving the ".pages" suffix intact, and creates the file
  // exclusively.
  const int fd = ::mkstemps(path.data(), static_cast<int>(std::char_traits<char>::length(kSuffix)));
  if (fd < 0) return {};
  std::string text = WStringToAnsi(output) + "\n";
  for (const std::u16string& page : pages) text += WStringToAnsi(page) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    LogLine(LOG_WARN, "NotePagesOfOutput, no note of the pages of %s", WideToUtf8(output.c_str()).c_str());
    return {};
  }
  return path;
}

bool IsPageManifestName(const std::string& name) {
  return name.size() > std::char_traits<char>::length(kSuffix) && name.ends_with(kSuffix) &&
         name.starts_with("output");
}

std::set<std::string> PagesInWrittenOutputs(const std::string& folder) {
  std::set<std::string> pages;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return pages;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsPageManifestName(entry->d_name)) AddPagesOfWrittenOutput(folder + "/" + entry->d_name, pages);
  }
  ::closedir(dir);
  return pages;
}
