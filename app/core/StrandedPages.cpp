/*
 * Recovers pages left in the temporary folders of runs that are gone. RescueStrandedPages locks
 * the stale folders, and RescueFolder walks each one in name order. Page manifests and pages
 * already in a written output are deleted, and PageFileComplete weeds out truncated images, which
 * are deleted too. MovePage tries the given folders in turn under a name stamped with the page's
 * time. Each page moved or left behind is counted per folder in a Tally, from which NoticeOf
 * builds the user's notice. The stale folders are removed only after all of them have been walked.
 */
#include "StrandedPages.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>

#include "FolderTree.h"
#include "TempFiles.h"
#include "TextConvert.h"
#include "output/core/DocumentPlacement.h"
#include "output/core/PageManifest.h"
#include "platform/core/ProgramLog.h"

namespace {

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // Keeps the dot: "scan.png" gives ".png", and a name with no dot gets ".jpg".
  return dot == std::string::npos ? std::string(".jpg") : name.substr(dot);
}

std::string RecoveredName(const struct stat& st, const std::string& extension) {
  // Uses the page's modification time in local time, not UTC.
  std::tm local{};
  ::localtime_r(&st.st_mtime, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return std::string("Recovered_") + stamp + extension;
}

std::u16string WithSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

std::u16string WithoutSlash(std::u16string folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  return folder;
}

// Ordered maps count pages per folder, so the notice lists its folders in sorted order.
struct Tally {
  std::map<std::u16string, int> moved;
  std::map<std::u16string, int> kept;
};

// The page's new path, "" when no folder took it.
std::u16string MovePage(const std::string& page, const struct stat& st, const std::vector<std::u16string>& folders) {
  const std::string name = RecoveredName(st, ExtensionOf(page));
  for (const std::u16string& folder : folders) {
    // Empty entries and folders that report a write error are skipped. kKeep leaves an existing
    // file in place, so the move takes a free variant of the name.
    if (folder.empty() || FolderWriteError(folder) != 0) continue;
    std::string written;
    if (MoveDocumentIntoPlace(page, WStringToAnsi(WithSlash(folder)) + name, ReplacingFile::Existing::kKeep,
                              written) == 0)
      return AnsiToWString(written);
  }
  return {};
}

void RescueFolder(const std::string& stale, const std::vector<std::u16string>& folders, Tally& tally) {
  DIR* dir = ::opendir(stale.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  // Sorted so that pages are moved in name order.
  std::sort(names.begin(), names.end());
  const std::set<std::string> inOutputs = PagesInWrittenOutputs(stale);
  for (const std::string& name : names) {
    const std::string page = stale + "/" + name;
    struct stat st {};
    // lstat does not follow links, so anything but a regular non-empty file is skipped and left in
    // place; this includes "." and "..".
    if (::lstat(page.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) continue;
    // A note of a killed run's output, and a page that the written output holds, are no pages to
    // recover.
    if (IsPageManifestName(name) || inOutputs.count(name) != 0) {
      if (inOutputs.count(name) != 0) LogLine(LOG_INFO, "RescueStrandedPages: %s is in a written output", page.c_str());
      ::unlink(page.c_str());
      continue;
    }
    if (!PageFileComplete(page)) {
      LogLine(LOG_WARN, "RescueStrandedPages: %s was cut short when its run ended; removed", page.c_str());
      ::unlink(page.c_str());
      continue;
    }
    const std::u16string moved = MovePage(page, st, folders);
    if (moved.empty()) {
      // A page that no folder took is counted under its stale folder.
      ++tally.kept[AnsiToWString(stale)];
      continue;
    }
    LogLine(LOG_WARN, "RescueStrandedPages: %s moved to %s", page.c_str(), Utf8(moved).c_str());
    // Counted under the folder part of the written path: "/d/Recovered_x.jpg" counts for "/d".
    ++tally.moved[WithoutSlash(moved.substr(0, moved.rfind(u'/') + 1))];
  }
}

std::u16string Count(int pages) {
  return AnsiToWString(std::to_string(pages)) + (pages == 1 ? u" page" : u" pages");
}

std::u16string NoticeOf(const Tally& tally) {
  if (tally.moved.empty() && tally.kept.empty()) return {};
  std::u16string text;
  for (const auto& [folder, pages] : tally.moved) text += u" " + Count(pages) + u" are now in \"" + folder + u"\".";
  for (const auto& [folder, pages] : tally.kept)
    text += u" " + Count(pages) + u" could not be moved and are in \"" + folder + u"\".";
  // Each sentence starts with a blank, and substr(1) drops the first one. For example, moved
  // {"/d": 2} gives 2 pages are now in "/d".
  return text.substr(1);
}

bool EndsWith(std::ifstream& file, std::streamoff size, const unsigned char* tail, std::size_t length) {
  // The tail is at most 16 bytes. A file shorter than the tail, or a failed read, is not whole.
  if (size < static_cast<std::streamoff>(length)) return false;
  std::array<char, 16> bytes{};
  file.seekg(size - static_cast<std::streamoff>(length));
  file.read(bytes.data(), static_cast<std::streamsize>(length));
  return file && std::memcmp(bytes.data(), tail, length) == 0;
}

}  // namespace

bool PageFileComplete(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  // A file that cannot be opened is not whole. One shorter than 8 bytes fails the header read and
  // counts as whole.
  if (!file) return false;
  const std::streamoff size = file.tellg();
  std::array<unsigned char, 8> head{};
  file.seekg(0);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (!file) return true;
  static const unsigned char kJpegEnd[] = {0xFF, 0xD9};
  static const unsigned char kPngEnd[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (head[0] == 0xFF && head[1] == 0xD8) return EndsWith(file, size, kJpegEnd, sizeof kJpegEnd);
  if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G')
    return EndsWith(file, size, kPngEnd, sizeof kPngEnd);
  if (head[0] == 'B' && head[1] == 'M') {
    // Reads a little-endian 32-bit size from bytes 2 to 5; the top byte is widened first so the
    // shift stays unsigned. For example, 36 10 0E 00 declares 921654 bytes, so a 900000-byte file
    // is cut short.
    const std::uint32_t declared = head[2] | head[3] << 8 | head[4] << 16 | static_cast<std::uint32_t>(head[5]) << 24;
    return static_cast<std::streamoff>(declared) <= size;
  }
  return true;
}

std::u16string RescueStrandedPages(const std::vector<std::u16string>& folders) {
  Tally tally;
  // Held locked while their pages go out: no run takes up a folder that is being emptied.
  const temp_files::StaleTempFolders stale;
  for (const std::string& folder : stale.Paths()) RescueFolder(folder, folders, tally);
  stale.Remove();
  const std::u16string notice = NoticeOf(tally);
  // The notice is logged as UTF-8 and also returned for the caller to show.
  if (!notice.empty()) LogLine(LOG_WARN, "RescueStrandedPages: %s", Utf8(notice).c_str());
  return notice;
}
