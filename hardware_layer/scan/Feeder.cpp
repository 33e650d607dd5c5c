/*
 * Keeps the virtual feeder as a folder of numbered page files under one mutex. Load checks every
 * file, copies each to a hidden .loading- name outside the lock, and then, under the lock, renames
 * the copies to six-digit numbers above the highest in the folder. Pages lists the visible files
 * in name order and expands each multi-page file from the range in its name, starting at the page
 * its hidden .next note holds. Remove either moves that note one page on or deletes the file and
 * note once the last page of the range is taken.
 */
#include "scan/Feeder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

#include "config/LayerPaths.h"
#include "imaging/ImageReader.h"
#include "support/LayerLog.h"

namespace fenrowe {

namespace fs = std::filesystem;

namespace {
std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsMultiPageExtension(const std::string& extension) {
  const std::string lower = Lower(extension);
  return lower == ".pdf" || lower == ".tif" || lower == ".tiff";
}

bool ParseNumber(std::string_view text, int& number) {
  // A leading digit is required because from_chars would take a minus sign, and the whole text
  // must be used, so "3a" and "-1" fail.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

struct PageRange {
  int first = 0, last = 0;
};

// "000012.p3.pdf" (or ".tif") stands for page 3 (0-based) of a multi-page file,
// "000012.p0-99.pdf" for its pages 0 to 99; any other name for its first page.
PageRange RangeOf(const std::string& name) {
  // For "000012.p0-99.pdf": dot is 12, marker is 6, pages is "0-99", giving first 0 and last 99.
  // The check that dot is not 0 keeps dot - 1 from wrapping.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || !IsMultiPageExtension(name.substr(dot))) return {};
  const auto marker = name.rfind(".p", dot - 1);
  if (marker == std::string::npos) return {};
  const std::string_view pages = std::string_view(name).substr(marker + 2, dot - marker - 2);
  const auto dash = pages.find('-');
  PageRange range;
  if (dash == std::string_view::npos) {
    if (!ParseNumber(pages, range.first)) return {};
    range.last = range.first;
  } else if (!ParseNumber(pages.substr(0, dash), range.first) || !ParseNumber(pages.substr(dash + 1), range.last) ||
             range.last < range.first) {
    return {};
  }
  return range;
}

std::string Numbered(int number, int pages, const std::string& extension) {
  char text[64];
  if (pages > 1) {
    // 7 with 2000 pages and ".pdf" gives "000007.p0-1999.pdf"; 7 with one page and ".jpg" gives
    // "000007.jpg".
    std::snprintf(text, sizeof text, "%06d.p0-%d", number, pages - 1);
  } else {
    std::snprintf(text, sizeof text, "%06d", number);
  }
  return text + extension;
}

// The note that holds the first page of `path` not yet scanned.
std::string NoteOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // "/f/000007.p0-1.pdf" gives "/f/.000007.p0-1.pdf.next"; with no slash, npos + 1 is 0, so the
  // note sits beside the bare name.
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".next";
}

bool WriteNote(const std::string& path, int next) {
  // The note is written to a .new file and renamed over the old one, so a reader sees either the
  // whole old number or the whole new one.
  const std::string note = NoteOf(path), writing = note + ".new";
  {
    std::ofstream out(writing, std::ios::trunc);
    out << next << "\n";
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(writing, note, error);
  return !error;
}
}  // namespace

int Feeder::FirstWaiting(const std::string& path, int first) const {
  std::ifstream note(NoteOf(path));
  int next = first;
  // A missing or unreadable note means no page was taken yet; a number below first is raised to
  // first.
  if (note >> next) return std::max(next, first);
  return first;
}

namespace {
// Hidden names are copies still on their way in, and the notes of multi-page files.
bool IsSheet(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  std::error_code error;
  return !name.empty() && name[0] != '.' && entry.is_regular_file(error);
}
}  // namespace

bool Feeder::HasPages() const {
  std::lock_guard lock(m_mutex);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_folder, error)) {
    if (IsSheet(entry)) return true;
  }
  return false;
}

std::vector<FeederPage> Feeder::Pages() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::pair<std::string, PageRange>> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_folder, error)) {
    if (IsSheet(entry)) files.emplace_back(entry.path().string(), RangeOf(entry.path().filename().string()));
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FeederPage> pages;
  for (const auto& [path, range] : files) {
    // Files standing for a single page never read a note, so each yields exactly one entry.
    const int first = range.last > range.first ? FirstWaiting(path, range.first) : range.first;
    for (int page = first; page <= range.last; ++page) pages.push_back({path, page});
  }
  return pages;
}

bool Feeder::Holds(const FeederPage& page) const {
  std::lock_guard lock(m_mutex);
  struct stat info {};
  if (stat(page.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const PageRange range = RangeOf(fs::path(page.path).filename().string());
  // A single-page entry is held while its file exists; a page of a range only while it is at or
  // past the note's next page.
  return range.last == range.first || page.page >= FirstWaiting(page.path, range.first);
}

int Feeder::NextNumber() const {
  int highest = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_folder, error))
    highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
  return highest + 1;
}

bool Feeder::CopyIn(const std::string& from, std::string& hidden, std::string& error) const {
  std::string name = m_folder + "/.loading-XXXXXX";
  // mkostemp creates the file under a unique name, so copies loaded at the same time never share a
  // hidden name.
  const int made = mkostemp(name.data(), O_CLOEXEC);
  std::error_code code;
  if (made >= 0) {
    close(made);
    // The name is handed back before the copy, so a copy that fails still leaves Load a name to
    // remove.
    hidden = name;
    fs::copy_file(from, hidden, fs::copy_options::overwrite_existing, code);
  }
  if (made < 0 || code) {
    error = "cannot copy " + from + " into the feeder";
    return false;
  }
  return true;
}

bool Feeder::PutInPlace(const std::string& hidden, const std::string& name, std::string& error) const {
  const std::string target = m_folder + "/" + name;
  std::error_code code;
  // A note left from a file of the same name that was taken out by hand must not skip pages.
  fs::remove(NoteOf(target), code);
  // fs::remove reports no error when there is no note, so only a note that cannot be removed stops
  // the rename.
  if (!code) fs::rename(hidden, target, code);
  if (code) {
    error = "cannot put " + name + " into the feeder";
    return false;
  }
  return true;
}

bool Feeder::Load(const std::vector<std::string>& files, std::string& error) {
  std::vector<int> pageCounts;
  for (const auto& file : files) {
    if (!fs::is_regular_file(file) || !ImageReader::IsPageImage(file)) {
      error = "not a JPEG, PNG, TIFF or PDF file: " + file;
      return false;
    }
    // Counting pages here, before anything is copied, lets one unreadable file reject the whole
    // load.
    pageCounts.push_back(ImageReader::PageCount(file));
    if (pageCounts.back() == 0) {
      error = "cannot read the pages of " + file;
      return false;
    }
  }
  if (!layer_paths::MakeFolders(m_folder)) {
    error = "cannot create the feeder folder " + m_folder;
    return false;
  }
  // Copying takes long for a large file: it goes to hidden names first, so that the feeder is
  // held only while the copies get their numbers.
  std::vector<std::string> copies;
  bool copied = true;
  for (std::size_t i = 0; i < files.size() && copied; ++i) {
    // Each file gets its entry before CopyIn, so copies holds one name per attempted file for the
    // cleanup below, and the first failure stops further copying.
    copied = CopyIn(files[i], copies.emplace_back(), error);
  }
  bool placed = copied;
  if (copied) {
    std::lock_guard lock(m_mutex);
    // Numbering under the lock keeps two loads from taking the same number.
    int number = NextNumber();
    for (std::size_t i = 0; i < files.size() && placed; ++i) {
      std::string extension = ImageReader::IsPdf(files[i]) ? ".pdf" : fs::path(files[i]).extension().string();
      // The page range in the name says which pages the file stands for.
      if (pageCounts[i] > 1 && !IsMultiPageExtension(extension)) extension = ".tif";
      placed = PutInPlace(copies[i], Numbered(number++, pageCounts[i], extension), error);
    }
  }
  std::error_code code;
  // Renamed copies are gone from their hidden names; this removes only copies that were never put
  // in place.
  for (const auto& copy : copies) {
    if (!copy.empty()) fs::remove(copy, code);
  }
  return placed;
}

int Feeder::Empty() {
  const auto pages = Pages();
  std::lock_guard lock(m_mutex);
  int removed = 0;
  for (std::size_t i = 0, end = 0; i < pages.size(); i = end) {
    while (end < pages.size() && pages[end].path == pages[i].path) ++end;
    if (std::remove(pages[i].path.c_str()) == 0) removed += static_cast<int>(end - i);
    std::remove(NoteOf(pages[i].path).c_str());
  }
  return removed;
}

void Feeder::Remove(const FeederPage& page) {
  std::lock_guard lock(m_mutex);
  const PageRange range = RangeOf(fs::path(page.path).filename().string());
  // Taking page 1 of "x.p0-2.pdf" writes 2 to the note and keeps the file; taking page 2 deletes
  // both the file and the note.
  if (page.page < range.last) {
    // Without the note the file must stay: a page scanned twice beats the rest of it lost.
    if (!WriteNote(page.path, page.page + 1))
      LayerLog::Printf(LOG_ERROR, "Feeder: cannot note the next page of %s", page.path.c_str());
    return;
  }
  std::remove(page.path.c_str());
  std::remove(NoteOf(page.path).c_str());
}

}  // namespace fenrowe
