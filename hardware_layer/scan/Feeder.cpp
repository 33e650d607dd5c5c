#include "scan/Feeder.h"

#include <algorithm>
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
// "000012.p3.pdf" stands for page 3 (0-based) of a PDF.
int PdfPageOf(const std::string& name) {
  const auto marker = name.find(".p");
  if (marker == std::string::npos || name.size() < 4 || name.substr(name.size() - 4) != ".pdf") return 0;
  return std::atoi(name.c_str() + marker + 2);
}

std::string Numbered(int number, int pdfPage, const std::string& extension) {
  char text[64];
  if (pdfPage >= 0) {
    std::snprintf(text, sizeof text, "%06d.p%d.pdf", number, pdfPage);
  } else {
    std::snprintf(text, sizeof text, "%06d%s", number, extension.c_str());
  }
  return text;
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
    pages.push_back({entry.path().string(), PdfPageOf(name)});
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
  for (const auto& file : files) {
    if (!fs::is_regular_file(file) || !ImageReader::IsPageImage(file)) {
      error = "not a JPEG, PNG, TIFF or PDF file: " + file;
      return false;
    }
    if (ImageReader::IsPdf(file) && ImageReader::PdfPageCount(file) == 0) {
      error = "cannot read the PDF file " + file;
      return false;
    }
  }
  if (!layer_paths::MakeFolders(m_folder)) {
    error = "cannot create the feeder folder " + m_folder;
    return false;
  }
  std::lock_guard lock(m_mutex);
  int number = NextNumber();
  for (const auto& file : files) {
    const int pdfPages = ImageReader::PdfPageCount(file);
    const std::string extension = fs::path(file).extension().string();
    for (int page = 0; page < std::max(1, pdfPages); ++page) {
      if (!CopyInto(file, Numbered(number++, pdfPages > 0 ? page : -1, pdfPages > 0 ? ".pdf" : extension), error))
        return false;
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
