// A stand-in for the three outside libraries in one shared object. Every function answers a
// code of its own (kCode + its number) and records its name and arguments, so a test sees that
// a wrapper reached the right export with its arguments unchanged. One export of each library
// is left out on purpose: AutoScan, ZvOCRSDK_CancelProcess and ClearConvert.
#include "Fenrowe.h"
#include "ReRuvevur2.h"
#include "ZvOCRSDK.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

// Base of the return codes: each export returns kCode plus its own number, so, for example, Scan
// returns 1030.
constexpr int kCode = 1000;
// Guards the last call, the last log and the builder values, which exports may reach from several
// threads.
std::mutex g_mutex;
std::string g_lastCall;
std::string g_lastLog;
std::map<std::string, std::string> g_builderValues;

// Formats the call into 512 bytes, cutting off longer text, and stores it under the lock; only the
// latest call is kept.
template <typename... Args>
int Record(int number, const char* format, Args... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lastCall = text;
  return kCode + number;
}

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII text the tests pass; a
// null pointer gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) {
    narrow += static_cast<char>(*text);
  }
  return narrow;
}

// Handed out by GetLogCB; it stores "<level> <message>" so that a test can read it back through
// FakeLastLog.
void FakeLog(int level, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lastLog = std::to_string(level) + " " + text;
}

// Widens each byte and copies the terminating zero as well.
void WriteWide(char16_t* buffer, const char* text) {
  while ((*buffer++ = static_cast<char16_t>(*text++)) != 0) {
  }
}

}  // namespace

extern "C" {

// Test controls, reached through the loader like any export.
const char* FakeLastCall() {
  // Returns a pointer into a per-thread copy, so it stays valid after the lock is released, until
  // the same thread calls again.
  static thread_local std::string copy;
  std::lock_guard<std::mutex> lock(g_mutex);
  copy = g_lastCall;
  return copy.c_str();
}
const char* FakeLastLog() {
  static thread_local std::string copy;
  std::lock_guard<std::mutex> lock(g_mutex);
  copy = g_lastLog;
  return copy.c_str();
}
// A null value removes the key, so GetBuilderCfgValue answers null for it again.
void FakeSetBuilderValue(const char* key, const char* value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (value == nullptr) {
    g_builderValues.erase(key);
  } else {
    g_builderValues[key] = value;
  }
}

// The second name may be null and is then recorded as "-".
int Init(ScanInitNames names) { return Record(1, "Init %s %s", names.names[0], names.names[1] ? names.names[1] : "-"); }
int UnInit() { return Record(2, "UnInit"); }
int InitLog() { return Record(4, "InitLog"); }
LogCallback GetLogCB() { return &FakeLog; }
// Not recorded: it answers the value set through FakeSetBuilderValue, or null, and the pointer
// lasts until that key is changed or removed.
const char* GetBuilderCfgValue(const char* key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto found = g_builderValues.find(key);
  return found != g_builderValues.end() ? found->second.c_str() : nullptr;
}
int GetImageParamCfgValue(const char* key) { return Record(7, "GetImageParamCfgValue %s", key); }
// Output arguments get fixed values before recording, so a test can check that a wrapper passes
// them through unchanged.
int GetButtonStatus(int* status) {
  *status = 8;
  return Record(8, "GetButtonStatus");
}
// A callback is recorded only as 1 or 0 for set or null.
int SetAutoScanCallBack(AutoScanCallback callback) { return Record(9, "SetAutoScanCallBack %d", callback != nullptr); }
int setDeviceChangeCallback(DeviceChangeCallback callback) {
  return Record(10, "setDeviceChangeCallback %d", callback != nullptr);
}
int GetSavePowerModeAvailable(int* available) {
  *available = 1;
  return Record(11, "GetSavePowerModeAvailable");
}
int GetSavePowerModeTimeRange(int* time, int* minimum, int* maximum) {
  *time = 15;
  *minimum = 5;
  *maximum = 60;
  return Record(12, "GetSavePowerModeTimeRange");
}
int SetSavePowerMode(unsigned char on) { return Record(13, "SetSavePowerMode %d", on); }
int SetSavePowerModeTime(int minutes) { return Record(14, "SetSavePowerModeTime %d", minutes); }
int GetScanSourceCount(int* count) {
  *count = 2;
  return Record(15, "GetScanSourceCount");
}
int GetPaperSizeCount(int* count) {
  *count = 3;
  return Record(16, "GetPaperSizeCount");
}
int GetResolutionCount(int* count) {
  *count = 4;
  return Record(17, "GetResolutionCount");
}
int GetFileNameTemplateCount(int* count) {
  *count = 5;
  return Record(18, "GetFileNameTemplateCount");
}
int GetScanSource(int index, char16_t* name) {
  WriteWide(name, "Flatbed");
  return Record(19, "GetScanSource %d", index);
}
int GetPaperName(int index, char16_t* name) {
  WriteWide(name, "A4");
  return Record(20, "GetPaperName %d", index);
}
int SetScanSource(int index) { return Record(21, "SetScanSource %d", index); }
int GetPaperSize(int index, double* x1, double* y1, double* x2, double* y2) {
  *x1 = 0;
  *y1 = 0;
  *x2 = 8.27;
  *y2 = 11.69;
  return Record(22, "GetPaperSize %d", index);
}
int GetMaxResolution(int* dpi) {
  *dpi = 600;
  return Record(23, "GetMaxResolution");
}
int GetScannerType(int* type) {
  *type = 1;
  return Record(24, "GetScannerType");
}
int SetBarCallback(ScanBarCallback callback, void* context) {
  return Record(25, "SetBarCallback %d %d", callback != nullptr, context != nullptr);
}
int SetTransferCallback_File(ScanFileNameCallback name, ScanFileTransferredCallback file) {
  return Record(26, "SetTransferCallback_File %d %d", name != nullptr, file != nullptr);
}
// Only the first parameter's scan mode and the count are recorded.
int SetImageParam(ScanParam* param, int count) { return Record(27, "SetImageParam %d %d", param->nScanMode, count); }
int SetEndCallback(ScanEndCallback callback) { return Record(28, "SetEndCallback %d", callback != nullptr); }
int HavePaper() { return Record(29, "HavePaper"); }
int Scan() { return Record(30, "Scan"); }
int CancelScan() { return Record(31, "CancelScan"); }
int GetCurScannerName(char16_t* name) {
  WriteWide(name, "Model-A");
  return Record(32, "GetCurScannerName");
}
// Writes "page", raises the caller's serial by one, and records the template and the preview flag.
int BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char preview) {
  WriteWide(name, "page");
  ++*serial;
  return Record(33, "BuildFileNameByTemplate %s %d", Narrow(templ).c_str(), preview);
}
int GetFileNameTemplate(int index, char16_t* templ) {
  WriteWide(templ, "<Date>");
  return Record(34, "GetFileNameTemplate %d", index);
}
int AddFileNameTemplate(const char16_t* templ) { return Record(35, "AddFileNameTemplate %s", Narrow(templ).c_str()); }
// The address is bracketed so that an empty one still shows in the record.
int SendEmail(const char16_t* address, const char16_t* files) {
  return Record(36, "SendEmail [%s] %s", Narrow(address).c_str(), Narrow(files).c_str());
}

int ZvOCRSDK_Init() { return Record(41, "ZvOCRSDK_Init"); }
int ZvOCRSDK_UnInit() { return Record(42, "ZvOCRSDK_UnInit"); }
int ZvOCRSDK_GetLanguageCount(int* count) {
  *count = 2;
  return Record(43, "ZvOCRSDK_GetLanguageCount");
}
int ZvOCRSDK_GetLanguageName(int index, char16_t* name) {
  WriteWide(name, "English");
  return Record(44, "ZvOCRSDK_GetLanguageName %d", index);
}
int ZvOCRSDK_AddFileToRecognizeList(const char* path) { return Record(45, "ZvOCRSDK_AddFileToRecognizeList %s", path); }
int ZvOCRSDK_GetRecognizeListCount() { return Record(46, "ZvOCRSDK_GetRecognizeListCount"); }
int ZvOCRSDK_RegProgressBarCallBack(OCRProgressCallback callback) {
  return Record(47, "ZvOCRSDK_RegProgressBarCallBack %d", callback != nullptr);
}
int ZvOCRSDK_SetPreprocessingParameters(int a, int b, int c, int d, int e, int f) {
  // The six values are recorded without separators, so 1,0,1,0,0,1 reads "101001".
  return Record(48, "ZvOCRSDK_SetPreprocessingParameters %d%d%d%d%d%d", a, b, c, d, e, f);
}
int ZvOCRSDK_SetPdfParameter(int a, int b, int c) { return Record(49, "ZvOCRSDK_SetPdfParameter %d%d%d", a, b, c); }
int ZvOCRSDK_ConvertToFile(const char* outputPath, const char* language) {
  return Record(50, "ZvOCRSDK_ConvertToFile %s %s", outputPath, language);
}

// Numbers from 61 keep these codes apart from the scanner's, which start at 1, and the OCR ones,
// which start at 41.
int AddFileToPDFList(const char* imagePath) { return Record(61, "AddFileToPDFList %s", imagePath); }
int ConvertToPDF(const char* outputPath, int jpegQuality) {
  return Record(62, "ConvertToPDF %s %d", outputPath, jpegQuality);
}

}  // extern "C"
