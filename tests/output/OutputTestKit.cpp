/*
 * Supplies the doubles and helpers that output-step tests are built from. Caption lookups read two
 * fixed tables keyed by slot number. JobBuilder fills a ButtonCfg, copying text fields with
 * truncation. LogCapture puts a recording function into the program's g_pfnLog hook and keeps
 * lines in one file-level vector. The fake hardware layer names files after their template text.
 * The path helpers convert between UTF-8 and UTF-16 through U16 and U8.
 */
#include "OutputTestKit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>

#include "Fenrowe.h"
#include "platform/core/ProgramLog.h"
#include "TextConvert.h"

namespace {

// Both tables use the same slots, and neither has slot 57, so lookups for it find nothing.
const std::map<int, std::u16string> kEnglish = {{47, u"JPG"},
                                                {48, u"BMP"},
                                                {49, u"PNG"},
                                                {50, u"TIFF"},
                                                {51, u"Multi-page TIFF"},
                                                {52, u"PDF"},
                                                {53, u"Multi-page PDF"},
                                                {54, u"RTF"},
                                                {55, u"XLSX"},
                                                {56, u"TXT"},
                                                {58, u"None"},
                                                {59, u"LZW"},
                                                {60, u"JPEG"}};
// Some German captions equal the English ones (slot 47 is "JPG" in both), so ShippedCaptions can
// give the same text twice for one slot.
const std::map<int, std::u16string> kGerman = {{47, u"JPG"},
                                               {48, u"BMP"},
                                               {49, u"PNG-Bild"},
                                               {50, u"TIFF"},
                                               {51, u"Mehrseitiges TIFF"},
                                               {52, u"PDF"},
                                               {53, u"Mehrseitiges PDF"},
                                               {54, u"RTF"},
                                               {55, u"XLSX"},
                                               {56, u"TXT"},
                                               {58, u"Keine"},
                                               {59, u"LZW"},
                                               {60, u"JPEG-Kompression"}};

// Shared by every LogCapture. Its constructor clears it, so a capture sees only lines logged since
// the latest construction, and the lines stay after destruction.
std::vector<std::string> g_lines;

// Has the log hook's signature and ignores the first argument; vsnprintf cuts lines longer than
// 2047 chars and still ends them with a terminator.
void Capture(int, const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_lines.emplace_back(line);
}

// Copies at most kCfgTextChars - 1 units and terminates, so if kCfgTextChars were 4, "ABCDE" would
// be stored as "ABC".
void CopyField(char16_t* field, const std::u16string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), kCfgTextChars - 1);
  text.copy(field, n);
  field[n] = u'\0';
}

}  // namespace

// The current language is always English here, and an unknown slot gives an empty caption.
std::u16string TwoLanguageCaptions::CurrentCaption(int slot) const {
  const auto found = kEnglish.find(slot);
  return found != kEnglish.end() ? found->second : u"";
}

// Gives English first, then German, and an empty vector when neither table has the slot.
std::vector<std::u16string> TwoLanguageCaptions::ShippedCaptions(int slot) const {
  std::vector<std::u16string> captions;
  for (const auto* language : {&kEnglish, &kGerman})
    if (const auto found = language->find(slot); found != language->end()) captions.push_back(found->second);
  return captions;
}

// m_job{} zeroes every field the setters leave alone. The defaults are kDestFolder, quality 80,
// template "page", format JPG and compression LZW.
JobBuilder::JobBuilder() : m_job{} {
  m_job.m_nScanTo = kDestFolder;
  // Quality writes this same field, so a later Quality call replaces the 80.
  m_job.nCompressionOption = 80;
  Template(u"page");
  Format(u"JPG");
  Compression(u"LZW");
}

// The UTF-8 folder is converted to UTF-16 before the truncating copy.
JobBuilder& JobBuilder::Folder(const std::string& folder) {
  CopyField(m_job.szSaveFolder, U16(folder));
  return *this;
}
JobBuilder& JobBuilder::Template(const std::u16string& templ) {
  CopyField(m_job.szFileNameTemplate, templ);
  return *this;
}
JobBuilder& JobBuilder::Format(const std::u16string& caption) {
  CopyField(m_job.szFileFormat, caption);
  return *this;
}
JobBuilder& JobBuilder::Compression(const std::u16string& caption) {
  CopyField(m_job.szCompressionOption, caption);
  return *this;
}
JobBuilder& JobBuilder::Quality(int quality) {
  m_job.nCompressionOption = quality;
  return *this;
}
JobBuilder& JobBuilder::Destination(ScanDestination destination) {
  m_job.m_nScanTo = destination;
  return *this;
}
JobBuilder& JobBuilder::OverWrite(bool on) {
  m_job.bOverWrite = on;
  return *this;
}
JobBuilder& JobBuilder::OpenImage(bool on) {
  m_job.bOpenImage = on;
  return *this;
}
JobBuilder& JobBuilder::Continuous(bool on) {
  m_job.bContinuousScan = on;
  return *this;
}

JobBuilder& JobBuilder::OcrLanguage(const std::u16string& name) {
  CopyField(m_job.szOCRLanguage, name);
  return *this;
}

JobBuilder& JobBuilder::OcrText(bool on) {
  m_job.bOCRText = on;
  return *this;
}
JobBuilder& JobBuilder::Application(const std::string& program) {
  CopyField(m_job.szApplication, U16(program));
  return *this;
}

// Clears earlier lines before hooking, so lines from a previous capture never leak in.
LogCapture::LogCapture() {
  g_lines.clear();
  g_pfnLog = Capture;
}
// Sets the hook to null rather than restoring any earlier function.
LogCapture::~LogCapture() { g_pfnLog = nullptr; }
const std::vector<std::string>& LogCapture::Lines() { return g_lines; }
// Substring search over all captured lines; an empty part matches as soon as one line exists.
bool LogCapture::Contains(const std::string& part) {
  for (const std::string& line : g_lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// The serial advances before the "FAIL" check, so a failing call still counts, and a null serial
// is skipped. The name is the template cut to HLD_PATH_CHARS - 1 units, and the flag is ignored.
int FakeHardwareLayer::BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char) {
  const std::u16string text = templ;
  if (serial) ++*serial;
  if (text == u"FAIL") return -1;
  const std::size_t n = std::min<std::size_t>(text.size(), HLD_PATH_CHARS - 1);
  text.copy(name, n);
  name[n] = u'\0';
  return 0;
}

// Null arguments are recorded as "(null)". Every call counts, and each returns whatever
// emailResult the test set.
int FakeHardwareLayer::SendEmail(const char16_t* address, const char16_t* files) {
  lastAddress = address ? address : u"(null)";
  lastFiles = files ? files : u"(null)";
  ++emailCalls;
  return emailResult;
}

std::u16string U16(const std::string& utf8) { return Utf8ToWString(utf8.c_str()); }
std::string U8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

// Lists every directory entry, subfolders included. Sorting by UTF-16 units keeps the order the
// same from run to run.
Paths FilesIn(const std::string& folder) {
  Paths files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(U16(entry.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

// Paths are converted back to UTF-8 for std::filesystem.
bool Exists(const std::u16string& path) { return std::filesystem::exists(U8(path)); }
// For an empty list both AllExist and NoneExist return true.
bool AllExist(const Paths& paths) { return std::all_of(paths.begin(), paths.end(), Exists); }
bool NoneExist(const Paths& paths) { return std::none_of(paths.begin(), paths.end(), Exists); }
