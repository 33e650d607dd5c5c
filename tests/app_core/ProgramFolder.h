// A program folder of a test's own: HKCfg with the shipped defaults, and on request the real
// Brastel.so from the installed program folder with a small UI item list, message list and
// language files. It becomes the program folder while the object lives.
#pragma once

#include "AppFolders.h"
#include "TempDir.h"
#include "TextConvert.h"

#include <filesystem>
#include <string>
#include <vector>

class ProgramFolder {
 public:
  ProgramFolder() : m_previous(g_strAppFolder), m_previousImages(g_strImageFolder) {
    std::filesystem::create_directories(Path("HKCfg"));
    SetAppFolder(AnsiToWString(Path("")));
    WritePreference("HKCfg/Preference.xml", "Model-A", 1033);
    for (int button = 0; button < 4; ++button) {
      WriteJob("HKCfg/Button_" + std::to_string(button) + "_Cfg_Def.xml", "Default" + std::to_string(button), 0);
    }
  }
  ~ProgramFolder() {
    g_strAppFolder = m_previous;
    g_strImageFolder = m_previousImages;
  }

  std::string Path(const std::string& relative) const { return (m_temp.path() / "prog" / relative).string(); }
  std::string Write(const std::string& relative, const std::string& content) const {
    return m_temp.Write("prog/" + relative, content);
  }

  // Copies the installed Brastel.so (a copy of its own, so no state of another test's load is
  // shared) and writes the text tables; false when the library is not installed.
  bool AddBrastel() const {
    const std::filesystem::path installed = std::filesystem::path(QUILLON_DIST_DIR) / "Brastel" / "Brastel.so";
    if (!std::filesystem::exists(installed)) {
      return false;
    }
    std::filesystem::create_directories(Path("Brastel"));
    std::filesystem::copy_file(installed, Path("Brastel/Brastel.so"));
    std::string items = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScannerBrastel>\n";
    for (int i = 0; i < 265; ++i) {
      items += "<Item show=\"1\" enable=\"1\">K" + std::to_string(i) + "</Item>\n";
    }
    Write("Brastel/ScannerBrastel.xml", items + "</ScannerBrastel>\n");
    Write("Brastel/ErrorInfo.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ErrorInfo>\n<Error code=\"106\" show=\"1\">E106</Error>\n"
          "<Error code=\"214\" show=\"0\">E214</Error>\n</ErrorInfo>\n");
    for (const char* language : {"en-us", "de-de", "ru-ru", "zh-cn"}) {
      WriteLanguage(language);
    }
    return true;
  }

  // Captions "<file>:<item>" for every item key, messages "<file>:<code>".
  void WriteLanguage(const std::string& name) const {
    std::string ini = "[ROOT]\n";
    for (int i = 0; i < 265; ++i) {
      ini += "K" + std::to_string(i) + "=" + name + ":" + std::to_string(i) + "\n";
    }
    ini += "E106=" + name + ":106\nE214=" + name + ":214\n";
    Write("Brastel/" + name + ".ini", ini);
  }

  void WritePreference(const std::string& relative, const std::string& scanner, int language) const {
    Write(relative,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfg>\n    <szSelectScannerName>" + scanner +
              "</szSelectScannerName>\n    <nOSDLanguage>" + std::to_string(language) +
              "</nOSDLanguage>\n    <bEnableDirectScan>0</bEnableDirectScan>\n    <nApplyWith>0</nApplyWith>\n"
              "    <nShowTip>1</nShowTip>\n    <nPowerSaving>0</nPowerSaving>\n"
              "    <nPromptBigImageMemory>1</nPromptBigImageMemory>\n</cfg>\n");
  }

  // A job file whose six destinations carry the job name "<name>-<destination>", the save
  // folder "/scans/<destination>" and the resolution 100 + destination; other settings 0.
  void WriteJob(const std::string& relative, const std::string& name, int scanTo) const {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfg m_nScanTo=\"" + std::to_string(scanTo) + "\">\n";
    for (int destination = 0; destination < 6; ++destination) {
      xml += "    <D" + std::to_string(destination) + ">\n";
      for (int setting = 0; setting < 61; ++setting) {
        std::string text = "0";
        if (setting == 0) text = name + "-" + std::to_string(destination);
        if (setting == 1) text = "/scans/" + std::to_string(destination);
        if (setting == 20) text = std::to_string(100 + destination);
        xml += "        <S>" + text + "</S>\n";
      }
      xml += "    </D" + std::to_string(destination) + ">\n";
    }
    Write(relative, xml + "</cfg>\n");
  }

 private:
  TempDir m_temp;
  std::u16string m_previous;
  std::u16string m_previousImages;
};
