/*
 * Answers the layer's questions from one LayerSettings, loaded from the settings file on the first
 * call and then kept for the library's life. Each public method locks m_mutex before calling
 * Settings(), which relies on that lock. Numbers are clamped into fixed ranges and missing values
 * fall back to built-in defaults. Templates fall back to a built-in list until one is stored, and
 * AddTemplate writes that list out ahead of the new entry.
 */
#include "config/LayerConfig.h"

#include <algorithm>
#include <thread>

#include "config/LayerPaths.h"

namespace fenrowe {

namespace {
const char* const kDefaultTemplates[] = {"<now>_<####>", "Scan_<yyyy><mm><dd>_<###>", "<yyyy>-<mm>-<dd>_<hh><nn><ss>",
                                         "Document_<####>"};
constexpr long long kDefaultBigImageMinPixels = 100000000;
constexpr long long kDefaultBigImageMemoryPercent = 150;

// The stored templates, or the built-in list when the settings hold none.
std::vector<std::string> OrDefaultTemplates(std::vector<std::string> templates) {
  if (templates.empty()) templates.assign(std::begin(kDefaultTemplates), std::end(kDefaultTemplates));
  return templates;
}
}  // namespace

LayerConfig& LayerConfig::Instance() {
  static LayerConfig config;
  return config;
}

LayerSettings& LayerConfig::Settings() {
  // Loaded on the first call only, so a later change to the file is not seen; the caller must hold
  // m_mutex.
  if (!m_settings) m_settings = std::make_unique<LayerSettings>(LayerSettings::Load(layer_paths::SettingsFile()));
  return *m_settings;
}

const char* LayerConfig::BuilderValue(const std::string& key) {
  std::lock_guard lock(m_mutex);
  const std::string value = Settings().Get("Builder", key);
  if (value.empty()) return nullptr;
  // Kept per key, so a text handed out earlier stays valid.
  auto [entry, added] = m_builderValues.emplace(key, value);
  return entry->second.c_str();
}

std::string LayerConfig::ModelsFolder() {
  std::lock_guard lock(m_mutex);
  std::string value = Settings().Get("Builder", "PathMLD");
  // Anything IsSafeRelativePath refuses falls back to the library's MLD folder; trailing slashes
  // are stripped, so "models//" gives the program folder + "/models".
  if (!layer_paths::IsSafeRelativePath(value)) return layer_paths::LibraryFolder() + "/MLD";
  while (value.back() == '/') value.pop_back();
  return layer_paths::ProgramFolder() + "/" + value;
}

int LayerConfig::ImageParamValue(const std::string& key) {
  std::lock_guard lock(m_mutex);
  long long fallback = 0;
  if (key == "nBigImageMinPixels") fallback = kDefaultBigImageMinPixels;
  if (key == "nBigImageMemoryPercent") fallback = kDefaultBigImageMemoryPercent;
  // Only these two keys have defaults; the value is clamped to 0..INT32_MAX before narrowing, so a
  // negative or huge number cannot wrap.
  return static_cast<int>(std::clamp<long long>(Settings().GetNumber("ImageParam", key, fallback), 0, INT32_MAX));
}

std::string LayerConfig::SettingsProblem() {
  std::lock_guard lock(m_mutex);
  return Settings().Problem();
}

std::string LayerConfig::LogFile() {
  std::lock_guard lock(m_mutex);
  return layer_paths::Resolve(Settings().Get("Log", "File"), layer_paths::UserStateFolder() + "/Fenrowe.log");
}

int LayerConfig::LogLevel() {
  std::lock_guard lock(m_mutex);
  // A level outside 1..6 is clamped: 9 reads as 6 and 0 as 1.
  return static_cast<int>(std::clamp<long long>(Settings().GetNumber("Log", "Level", 3), 1, 6));
}

long long LayerConfig::LogMaxBytes() {
  std::lock_guard lock(m_mutex);
  // At least 4096 bytes, and 1048576 when unset.
  return std::max<long long>(4096, Settings().GetNumber("Log", "MaxBytes", 1048576));
}

std::string LayerConfig::FeederFolder() {
  std::lock_guard lock(m_mutex);
  return layer_paths::Resolve(Settings().Get("Feeder", "Folder"), layer_paths::UserDataFolder() + "/feeder");
}

bool LayerConfig::SamplePagesWhenEmpty() {
  std::lock_guard lock(m_mutex);
  return Settings().GetNumber("Feeder", "SamplePages", 0) != 0;
}

bool LayerConfig::DropBlankPages() {
  std::lock_guard lock(m_mutex);
  return Settings().GetNumber("Feeder", "DropBlankPages", 0) != 0;
}

int LayerConfig::PagesInFlight() {
  std::lock_guard lock(m_mutex);
  // hardware_concurrency may report 0, hence the max with 1; a setting of 16 on 8 cores gives 8.
  const long long cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<long long>(Settings().GetNumber("Feeder", "PagesInFlight", 4), 1, cores));
}

int LayerConfig::SheetsPerMinute() {
  std::lock_guard lock(m_mutex);
  // Clamped to 0..6000, so -5 reads as 0.
  return static_cast<int>(std::clamp<long long>(Settings().GetNumber("Feeder", "SheetsPerMinute", 0), 0, 6000));
}

MailSettings LayerConfig::Mail() {
  std::lock_guard lock(m_mutex);
  const LayerSettings& s = Settings();
  MailSettings mail;
  mail.smtpUrl = s.Get("Mail", "SmtpUrl");
  mail.tls = s.Get("Mail", "Tls", "required");
  mail.from = s.Get("Mail", "From");
  mail.to = s.Get("Mail", "To");
  mail.user = s.Get("Mail", "User");
  mail.passwordFile = s.Get("Mail", "PasswordFile");
  mail.subject = s.Get("Mail", "Subject", "Scanned documents");
  mail.composer = s.Get("Mail", "Composer", "xdg-email");
  return mail;
}

std::vector<std::string> LayerConfig::Templates() {
  std::lock_guard lock(m_mutex);
  return OrDefaultTemplates(Settings().GetAll("Templates", "Template"));
}

bool LayerConfig::AddTemplate(const std::string& templ) {
  std::lock_guard lock(m_mutex);
  LayerSettings& settings = Settings();
  const auto stored = settings.GetAll("Templates", "Template");
  const auto listed = OrDefaultTemplates(stored);
  // A template already listed, stored or built-in, counts as success and writes nothing.
  if (std::find(listed.begin(), listed.end(), templ) != listed.end()) return true;
  if (stored.empty()) {
    // The built-in list becomes the stored one, so that adding keeps it.
    for (const char* builtIn : kDefaultTemplates) {
      // Stops at the first failed append and reports false.
      if (!settings.Append("Templates", "Template", builtIn)) return false;
    }
  }
  return settings.Append("Templates", "Template", templ);
}

}  // namespace fenrowe
