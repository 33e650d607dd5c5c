// The pieces that output-step tests are built from: a job record builder, captions in two
// languages, a shell that records, a log that records, and a fake of the hardware layer.
#pragma once

#include <string>
#include <vector>

#include "ButtonCfg.h"
#include "output/core/CFormatCaptions.h"
#include "output/core/IDesktopShell.h"
#include "output/core/IHardwareLayer.h"

// Captions of the current language ("English") and of a second shipped one ("German").
class TwoLanguageCaptions : public CFormatCaptions {
 protected:
  std::u16string CurrentCaption(int slot) const override;
  std::vector<std::u16string> ShippedCaptions(int slot) const override;
};

class RecordingShell : public IDesktopShell {
 public:
  void OpenFile(const std::u16string& path) override { opened.push_back(path); }
  bool StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments) override {
    started.push_back({program, arguments});
    return true;
  }

  struct Start {
    std::u16string program;
    std::vector<std::u16string> arguments;
  };
  std::vector<std::u16string> opened;
  std::vector<Start> started;
};

// The hardware layer's two services of the output step. The name of a template is the
// template's own text (with "FAIL" the call fails and names nothing); the serial number
// advances by one each call. SendEmail records what it was given and answers emailResult.
class FakeHardwareLayer : public IHardwareLayer {
 public:
  int BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char flag) override;
  int SendEmail(const char16_t* address, const char16_t* files) override;

  std::u16string lastAddress;
  std::u16string lastFiles;
  int emailCalls = 0;
  int emailResult = 0;
};

// A job record as a job file would give it; the setters read as the scenario.
class JobBuilder {
 public:
  JobBuilder();
  JobBuilder& Folder(const std::string& folder);
  JobBuilder& Template(const std::u16string& templ);
  JobBuilder& Format(const std::u16string& caption);
  JobBuilder& Compression(const std::u16string& caption);
  JobBuilder& Quality(int quality);
  JobBuilder& Destination(ScanDestination destination);
  JobBuilder& OverWrite(bool on);
  JobBuilder& OpenImage(bool on);
  JobBuilder& OcrText(bool on);
  JobBuilder& Continuous(bool on);
  JobBuilder& OcrLanguage(const std::u16string& name);
  JobBuilder& Application(const std::string& program);
  ButtonCfg Build() const { return m_job; }

 private:
  ButtonCfg m_job;
};

// Captures every log line of the program while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  static const std::vector<std::string>& Lines();
  static bool Contains(const std::string& part);
};

std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& text);

using Paths = std::vector<std::u16string>;
// The files of a folder, sorted; empty when the folder does not exist.
Paths FilesIn(const std::string& folder);
bool Exists(const std::u16string& path);
bool AllExist(const Paths& paths);
bool NoneExist(const Paths& paths);
