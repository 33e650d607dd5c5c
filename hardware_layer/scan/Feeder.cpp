#include "scan/Feeder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "config/LayerPaths.h"
#include "imaging/ImageReader.h"

namespace fenrowe {

namespace fs = std::filesystem;

namespace {
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsMultiPageExtension(const std::string& extension) {
  const std::string lower = Lower(extension);
  return lower == ".pdf" || lower == ".tif" || lower == ".tiff";
}

// "000012.p3.pdf" (or ".tif") stands for page 3 (0-based) of a multi-page file.
int PageOf(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || !IsMultiPageExtension(name.substr(dot))) return 0;
  const auto marker = name.rfind(".p", dot - 1);
  if (marker == std::string::npos || marker + 2 == dot) return 0;
  const std::string digits = name.substr(marker + 2, dot - marker - 2);
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
  return std::atoi(digits.c_str());
}

std::string Numbered(int number, int page, const std::string& extension) {
  char text[64];
  if (page >= 0) {
    std::snprintf(text, sizeof text, "%06d.p%d", number, page);
  } else {
    std::snprintf(text, sizeof text, "%06d", number);
  }
  return text + extension;
}
}  // namespace

std::vector<FeederPage> Feeder::Pages() const {
  std::lock_guard lock(m_mutex);
  std::vector<FeederPage> pages;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_folder, error)) {
    const std::string name = entry.path().filename().string();
    // Hidden names are copies still on their way in.
    if (name.empty() || name[0] == '.' || !entry.is_regular_file(error)) continue;
    pages.push_back({entry.path().string(), PageOf(name)});
  }
  std::sort(pages.begin(), pages.end(), [](const FeederPage& a, const FeederPage& b) { return a.path < b.path; });
  return pages;
}

int Feeder::NextNumber() const {
  int highest = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_folder, error))
    highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
  return highest + 1;
}

bool Feeder::CopyInto(const std::string& from, const std::string& name, std::string& error) const {
  const std::string hidden = m_folder + "/." + name;
  std::error_code code;
  fs::copy_file(from, hidden, fs::copy_options::overwrite_existing, code);
  if (!code) fs::rename(hidden, m_folder + "/" + name, code);
  if (code) {
    fs::remove(hidden, code);
    error = "cannot copy " + from + " into the feeder";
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
  std::lock_guard lock(m_mutex);
  int number = NextNumber();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool pdf = ImageReader::IsPdf(files[i]);
    // A copy per page: the page marker in its name tells which page the sheet is.
    const bool split = pdf || pageCounts[i] > 1;
    std::string extension = pdf ? ".pdf" : fs::path(files[i]).extension().string();
    if (split && !IsMultiPageExtension(extension)) extension = ".tif";
    for (int page = 0; page < pageCounts[i]; ++page) {
      if (!CopyInto(files[i], Numbered(number++, split ? page : -1, extension), error)) return false;
    }
  }
  return true;
}

int Feeder::Empty() {
  const auto pages = Pages();
  std::lock_guard lock(m_mutex);
  int removed = 0;
  for (const auto& page : pages) removed += std::remove(page.path.c_str()) == 0 ? 1 : 0;
  return removed;
}

void Feeder::Remove(const FeederPage& page) {
  std::lock_guard lock(m_mutex);
  std::remove(page.path.c_str());
}

}  // namespace fenrowe
