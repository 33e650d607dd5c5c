// The 36 exports of the hardware layer. Each is a thin shell: it checks its arguments, hands
// the work to the device, the settings, the template builder or the mailer, and never lets an
// exception out.
#include "Fenrowe.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "config/LayerConfig.h"
#include "config/LayerPaths.h"
#include "device/ScannerDevice.h"
#include "mail/Mailer.h"
#include "naming/FileNameTemplate.h"
#include "support/LayerErrors.h"
#include "support/LayerLog.h"
#include "support/WideText.h"

// The exports keep C linkage at global scope; what they hand the work to lives in fenrowe.
using namespace fenrowe;

namespace {
// Returns what work returns; any exception is logged with the export's name and turned into
// hld_error::kBadArgument, so no exception crosses the C boundary, whatever its type.
template <typename Work>
int Guarded(const char* name, Work work) {
  try {
    return work();
  } catch (const std::exception& error) {
    LayerLog::Printf(LOG_ERROR, "%s failed: %s", name, error.what());
  } catch (...) {
    LayerLog::Printf(LOG_ERROR, "%s failed", name);
  }
  return hld_error::kBadArgument;
}

// Each device export reaches the device through this one accessor.
ScannerDevice& Device() { return ScannerDevice::Instance(); }

// True when any byte is below 0x20, which covers tab, newline and carriage return; the bytes of
// multi-byte UTF-8 characters are all 0x80 or above and pass.
bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Splits on ';' and drops empty pieces: "a;;b;" gives {"a", "b"} and "" gives nothing. The loop
// runs while start <= size so the piece after the last ';' is taken, and min turns find's npos
// into the end of the text.
std::vector<std::string> SplitFiles(const std::string& files) {
  std::vector<std::string> list;
  std::size_t start = 0;
  while (start <= files.size()) {
    const auto end = std::min(files.find(';', start), files.size());
    if (end > start) list.push_back(files.substr(start, end - start));
    start = end + 1;
  }
  return list;
}
}  // namespace

extern "C" {

int Init(ScanInitNames names) {
  return Guarded("Init", [&] { return Device().Init(names); });
}

int UnInit() {
  return Guarded("UnInit", [] { return Device().UnInit(); });
}

int AutoScan() { return 0; }

int InitLog() {
  return Guarded("InitLog", [] {
    LayerConfig& config = LayerConfig::Instance();
    const std::string file = config.LogFile();
    const auto slash = file.rfind('/');
    // Makes the log's folder first when the path names one; a path with no slash, or "/x.log" with
    // its slash at 0, needs none.
    if (slash != std::string::npos && slash > 0) layer_paths::MakeFolders(file.substr(0, slash));
    // The settings problem can only be told once the log is open, so it comes after Open; an
    // unopened log gives kNotStored.
    if (!LayerLog::Instance().Open(file, config.LogLevel(), config.LogMaxBytes())) return hld_error::kNotStored;
    if (const std::string problem = config.SettingsProblem(); !problem.empty())
      LayerLog::Printf(LOG_ERROR, "%s: the layer works with its defaults", problem.c_str());
    return 0;
  });
}

// Hands out LayerLog::Printf itself, so the program logs through the layer's own logger.
LogCallback GetLogCB() { return &LayerLog::Printf; }

// Not through Guarded, whose result is an int: a null key, a key without a value or any exception
// all give nullptr.
const char* GetBuilderCfgValue(const char* key) {
  try {
    return key ? LayerConfig::Instance().BuilderValue(key) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

int GetImageParamCfgValue(const char* key) {
  // A null key gives 0 without touching the settings.
  return Guarded("GetImageParamCfgValue", [&] { return key ? LayerConfig::Instance().ImageParamValue(key) : 0; });
}

int GetButtonStatus(int* status) {
  return Guarded("GetButtonStatus", [&] { return Device().ButtonStatus(status); });
}

int SetAutoScanCallBack(AutoScanCallback callback) {
  // The comma expression stores the callback and returns 0, whatever the setter yields.
  return Guarded("SetAutoScanCallBack", [&] { return Device().SetAutoScanCallback(callback), 0; });
}

int setDeviceChangeCallback(DeviceChangeCallback callback) {
  return Guarded("setDeviceChangeCallback", [&] { return Device().SetDeviceChangeCallback(callback), 0; });
}

int GetSavePowerModeAvailable(int* available) {
  return Guarded("GetSavePowerModeAvailable", [&] { return Device().PowerSavingAvailable(available); });
}

int GetSavePowerModeTimeRange(int* time, int* minimum, int* maximum) {
  return Guarded("GetSavePowerModeTimeRange", [&] { return Device().PowerSavingRange(time, minimum, maximum); });
}

int SetSavePowerMode(unsigned char on) {
  return Guarded("SetSavePowerMode", [&] { return Device().SetPowerSaving(on != 0); });
}

int SetSavePowerModeTime(int minutes) {
  return Guarded("SetSavePowerModeTime", [&] { return Device().SetPowerSavingTime(minutes); });
}

int GetScanSourceCount(int* count) {
  return Guarded("GetScanSourceCount", [&] { return Device().SourceCount(count); });
}

int GetPaperSizeCount(int* count) {
  return Guarded("GetPaperSizeCount", [&] { return Device().PaperCount(count); });
}

int GetResolutionCount(int* count) {
  return Guarded("GetResolutionCount", [&] { return Device().ResolutionCount(count); });
}

int GetFileNameTemplateCount(int* count) {
  return Guarded("GetFileNameTemplateCount", [&] {
    // A null count is refused; the count covers the built-in templates when none are stored.
    if (!count) return hld_error::kBadArgument;
    *count = static_cast<int>(LayerConfig::Instance().Templates().size());
    return 0;
  });
}

int GetScanSource(int index, char16_t* name) {
  return Guarded("GetScanSource", [&] { return Device().SourceName(index, name); });
}

int GetPaperName(int index, char16_t* name) {
  return Guarded("GetPaperName", [&] { return Device().PaperName(index, name); });
}

int SetScanSource(int index) {
  return Guarded("SetScanSource", [&] { return Device().SelectSource(index); });
}

int GetPaperSize(int index, double* x1, double* y1, double* x2, double* y2) {
  return Guarded("GetPaperSize", [&] { return Device().PaperRectangle(index, x1, y1, x2, y2); });
}

int GetMaxResolution(int* dpi) {
  return Guarded("GetMaxResolution", [&] { return Device().MaxResolution(dpi); });
}

int GetScannerType(int* type) {
  return Guarded("GetScannerType", [&] { return Device().ScannerType(type); });
}

// The second argument is not used; only the callback is passed on.
int SetBarCallback(ScanBarCallback callback, void*) {
  return Guarded("SetBarCallback", [&] { return Device().SetBarCallback(callback), 0; });
}

int SetTransferCallback_File(ScanFileNameCallback name, ScanFileTransferredCallback file) {
  return Guarded("SetTransferCallback_File", [&] { return Device().SetFileCallbacks(name, file), 0; });
}

int SetImageParam(ScanParam* param, int count) {
  return Guarded("SetImageParam", [&] { return Device().SetImageParam(param, count); });
}

int SetEndCallback(ScanEndCallback callback) {
  return Guarded("SetEndCallback", [&] { return Device().SetEndCallback(callback), 0; });
}

int HavePaper() {
  return Guarded("HavePaper", [] { return Device().HavePaper(); });
}

int Scan() {
  return Guarded("Scan", [] { return Device().Scan(); });
}

int CancelScan() {
  return Guarded("CancelScan", [] { return Device().CancelScan(); });
}

int GetCurScannerName(char16_t* name) {
  return Guarded("GetCurScannerName", [&] { return Device().ScannerName(name); });
}

int BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char preview) {
  return Guarded("BuildFileNameByTemplate", [&] {
    // Both buffers are required; serial may be null and is then read as 0.
    if (!templ || !name) return hld_error::kBadArgument;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The time is taken once, so every date field in one name comes from the same second.
    localtime_r(&now, &local);
    // The serial is worked on a copy and written back only after the name fit in HLD_PATH_CHARS,
    // so a failed build leaves the caller's counter as it was.
    int working = serial ? *serial : 0;
    const std::string built = FileNameTemplate::Build(wide_text::ToUtf8(templ), &working, preview != 0, local);
    if (!wide_text::CopyToBuffer(wide_text::FromUtf8(built), name, HLD_PATH_CHARS)) return hld_error::kBadArgument;
    if (serial) *serial = working;
    return 0;
  });
}

int GetFileNameTemplate(int index, char16_t* templ) {
  return Guarded("GetFileNameTemplate", [&] {
    const auto templates = LayerConfig::Instance().Templates();
    // An index past the list, stored or built-in, gives kNotFound; a name too long for
    // HLD_PATH_CHARS gives kBadArgument.
    if (index < 0 || index >= static_cast<int>(templates.size())) return hld_error::kNotFound;
    const bool copied = wide_text::CopyToBuffer(wide_text::FromUtf8(templates[index]), templ, HLD_PATH_CHARS);
    return copied ? 0 : hld_error::kBadArgument;
  });
}

int AddFileNameTemplate(const char16_t* templ) {
  return Guarded("AddFileNameTemplate", [&] {
    const std::string text = wide_text::ToUtf8(templ);
    // Stored as one line of the settings file, trimmed like every value there.
    const auto first = text.find_first_not_of(" \t");
    // Refused when it is only spaces and tabs or holds a control character, since a newline would
    // split the settings line; "  my template  " is stored as "my template".
    if (first == std::string::npos || HasControlCharacter(text)) return hld_error::kBadArgument;
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // A template already listed counts as added; kNotStored means the settings file could not be
    // written.
    if (!LayerConfig::Instance().AddTemplate(trimmed)) {
      LayerLog::Printf(LOG_ERROR, "AddFileNameTemplate: the settings file could not be written");
      return hld_error::kNotStored;
    }
    return 0;
  });
}

int SendEmail(const char16_t* address, const char16_t* files) {
  return Guarded("SendEmail", [&] {
    std::string error;
    // The files arrive as one ';'-separated text; empty pieces are dropped before the mailer sees
    // the list.
    const auto list = SplitFiles(wide_text::ToUtf8(files));
    // The mailer is built from the current mail settings on each call, and its error text goes
    // only to the log.
    const int result = Mailer(LayerConfig::Instance().Mail()).Send(wide_text::ToUtf8(address), list, error);
    if (result != 0)
      LayerLog::Printf(LOG_ERROR, "SendEmail: %s", error.c_str());
    else
      LayerLog::Printf(LOG_INFO, "SendEmail: %zu file(s) handed on", list.size());
    return result;
  });
}

}  // extern "C"
