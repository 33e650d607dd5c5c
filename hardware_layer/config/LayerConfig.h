// The hardware layer's settings, read once from HLD/Fenrowe.ini (format in README.md), with
// the values the library works with. Safe from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/LayerSettings.h"

namespace fenrowe {

struct MailSettings {
  std::string smtpUrl;  // empty: hand the files to the desktop's mail composer
  std::string tls;      // "required" (default), "try" or "none"
  std::string from;
  std::string to;  // used when the program gives no address
  std::string user;
  std::string passwordFile;
  std::string subject;
  std::string composer;  // the desktop mail composer program, xdg-email by default
};

class LayerConfig {
 public:
  static LayerConfig& Instance();

  // Null for a key without a value; the text lives as long as the library.
  const char* BuilderValue(const std::string& key);
  int ImageParamValue(const std::string& key);
  // The folder of the model folders, without a trailing "/": the program folder + the builder
  // value PathMLD, as the program itself finds its models, else HLD/MLD.
  std::string ModelsFolder();
  std::string LogFile();
  // Why Fenrowe.ini was not read (the defaults are used then); empty when it was read or is
  // missing. The log itself is found through the settings, so this is told once it is open.
  std::string SettingsProblem();
  int LogLevel();
  long long LogMaxBytes();
  std::string FeederFolder();
  bool SamplePagesWhenEmpty();
  bool DropBlankPages();
  int PagesInFlight();
  // The feeder's pace, as a real scanner's rating; 0 feeds as fast as the pages are made.
  int SheetsPerMinute();
  MailSettings Mail();
  std::vector<std::string> Templates();
  // Adds a template not yet listed and stores the list; false when it could not be stored.
  bool AddTemplate(const std::string& templ);

 private:
  LayerSettings& Settings();  // with m_mutex held

  std::mutex m_mutex;
  std::unique_ptr<LayerSettings> m_settings;
  std::map<std::string, std::string> m_builderValues;
};

}  // namespace fenrowe
