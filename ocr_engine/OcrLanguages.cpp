/*
 * Locates the tessdata folder and reports which languages of the fixed table have a .traineddata
 * file there. A folder counts as found when it holds data for at least one known language. Each
 * language is then checked again in that same folder.
 */
#include "OcrLanguages.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

bool HasLanguageData(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& language : KnownOcrLanguages()) {
    // With the error_code overload, a missing or unreadable path counts as absent instead of
    // throwing.
    if (std::filesystem::is_regular_file(folder / (language.code + ".traineddata"), error)) return true;
  }
  return false;
}

}  // namespace

const std::vector<OcrLanguage>& KnownOcrLanguages() {
  static const std::vector<OcrLanguage> languages = {
      {"eng", "English"},
      {"chi_sim", "Chinese Simplified"},
      {"chi_tra", "Chinese Traditional"},
      {"deu", "German"},
      {"fra", "French"},
      {"jpn", "Japanese"},
      {"kor", "Korean"},
      {"nld", "Dutch"},
      {"pol", "Polish"},
      {"rus", "Russian"},
      {"por", "Portuguese"},
  };
  return languages;
}

std::string FindTessdataFolder() {
  std::vector<std::filesystem::path> candidates;
  // An unset or empty TESSDATA_PREFIX adds no candidates. When it is set, both it and its tessdata
  // subfolder are tried before the system folders.
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
    candidates.emplace_back(prefix);
    candidates.emplace_back(std::filesystem::path(prefix) / "tessdata");
  }
  for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                             "/usr/share/tessdata", "/usr/local/share/tessdata"}) {
    candidates.emplace_back(folder);
  }
  for (const auto& folder : candidates) {
    if (HasLanguageData(folder)) return folder.string();
  }
  return {};
}

std::vector<OcrLanguage> InstalledOcrLanguages(const std::string& folder) {
  std::vector<OcrLanguage> installed;
  // An empty folder, as FindTessdataFolder returns when nothing is found, yields no languages,
  // which Init reports as not initialised.
  if (folder.empty()) return installed;
  std::error_code error;
  for (const auto& language : KnownOcrLanguages()) {
    if (std::filesystem::is_regular_file(std::filesystem::path(folder) / (language.code + ".traineddata"), error))
      installed.push_back(language);
  }
  return installed;
}

std::optional<OcrLanguage> FindOcrLanguage(const std::vector<OcrLanguage>& languages, const std::string& name) {
  for (const auto& language : languages) {
    // Exact, case-sensitive match on the readable name.
    if (language.name == name) return language;
  }
  return std::nullopt;
}
