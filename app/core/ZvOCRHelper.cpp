/*
 * Forwards each OCR call to a function looked up by name in the engine library held by
 * m_DllLoader. LoadDll has to run first: it loads the library and, from the file's version,
 * decides whether paths reach the engine as UTF-8 or ANSI. The two wrappers that take a path
 * resolve their function themselves, so ConvertPath runs only when the function exists. The other
 * wrappers go through Call, with OCR_ERR_NO_PROC as the fallback result.
 */
#include "ZvOCRHelper.h"

#include "platform/core/ProgramLog.h"
#include "FileVersion.h"
#include "ResultCodes.h"
#include "TextConvert.h"

#include <cstdint>

namespace {
// Compared with the high 32 bits of the file version, whose upper 16 bits hold the major number
// and lower 16 the minor, so 0x00010002 reads as 1.2 and every 1.2.x.x or later qualifies.
constexpr std::uint32_t kFirstUtf8PathVersion = 0x00010002;  // 1.2
}

bool ZvOCRHelper::LoadDll(const char* path) {
  // A null path becomes an empty string, so Load and the version read always get a valid C string.
  const std::string narrowPath = path != nullptr ? path : "";
  // Load's outcome is stored as the loaded flag, so IsLoaded reports this attempt.
  m_DllLoader.SetLoaded(m_DllLoader.Load(narrowPath));
  if (m_DllLoader.IsLoaded()) {
    // The version is read only for a loaded engine; if reading it fails, m_bUseUtf8Path keeps its
    // value, false from construction.
    ReadEngineVersion(narrowPath.c_str());
  }
  return m_DllLoader.IsLoaded();
}

void ZvOCRHelper::ReadEngineVersion(const char* path) {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  if (!GetFileVersion(AnsiToWString(path).c_str(), high, low)) {
    return;
  }
  // Version 1.1 gives high 0x00010001, below the threshold, so paths stay ANSI; 2.0 gives
  // 0x00020000 and switches to UTF-8. The flag is set only here.
  if (high >= kFirstUtf8PathVersion) {
    m_bUseUtf8Path = true;
  }
  // With high 0x00010002 and low 0x00030004 this logs V1.2.3.4.
  LogLine(LOG_INFO, "ZvOCRSDK_Core.dll V%d.%d.%d.%d m_bUseUtf8Path=%d", static_cast<int>(high >> 16),
          static_cast<int>(high & 0xFFFF), static_cast<int>(low >> 16), static_cast<int>(low & 0xFFFF),
          m_bUseUtf8Path ? 1 : 0);
}

// Call resolves the export by name and either calls it with the trailing arguments or returns
// OCR_ERR_NO_PROC.
int ZvOCRHelper::Init() { return m_DllLoader.Call<decltype(&::ZvOCRSDK_Init)>("ZvOCRSDK_Init", OCR_ERR_NO_PROC); }

int ZvOCRHelper::UnInit() {
  // Resolved directly instead of through Call, so that the shutdown can be logged on both sides
  // and an exception from the engine caught.
  const auto uninit = m_DllLoader.GetProc<decltype(&::ZvOCRSDK_UnInit)>("ZvOCRSDK_UnInit");
  if (uninit == nullptr) {
    return OCR_ERR_NO_PROC;
  }
  LogLine(LOG_DEBUG, "ZvScan:ZvOCRSDK_UnInit start");
  try {
    const int result = uninit();
    LogLine(LOG_DEBUG, "ZvScan:ZvOCRSDK_UnInit end lResult=%d", result);
    return result;
  } catch (...) {
    LogLine(LOG_DEBUG, "ZvScan:ZvOCRSDK_UnInit exception");
    return 0;
  }
}

int ZvOCRHelper::GetLanguageCount(int* count) {
  return m_DllLoader.Call<decltype(&::ZvOCRSDK_GetLanguageCount)>("ZvOCRSDK_GetLanguageCount", OCR_ERR_NO_PROC, count);
}

int ZvOCRHelper::GetLanguageName(int index, char16_t* name) {
  return m_DllLoader.Call<decltype(&::ZvOCRSDK_GetLanguageName)>("ZvOCRSDK_GetLanguageName", OCR_ERR_NO_PROC, index,
                                                                 name);
}

int ZvOCRHelper::GetRecognizeListCount() {
  return m_DllLoader.Call<decltype(&::ZvOCRSDK_GetRecognizeListCount)>("ZvOCRSDK_GetRecognizeListCount",
                                                                       OCR_ERR_NO_PROC);
}

int ZvOCRHelper::CancelProcess() {
  return m_DllLoader.Call<decltype(&::ZvOCRSDK_CancelProcess)>("ZvOCRSDK_CancelProcess", OCR_ERR_NO_PROC);
}

int ZvOCRHelper::AddFileToRecognizeList(const char16_t* path) {
  // The converted string is a temporary that lives until add returns, so its c_str stays valid for
  // the whole call.
  const auto add = m_DllLoader.GetProc<decltype(&::ZvOCRSDK_AddFileToRecognizeList)>("ZvOCRSDK_AddFileToRecognizeList");
  return add != nullptr ? add(ConvertPath(path).c_str()) : OCR_ERR_NO_PROC;
}

int ZvOCRHelper::ConvertToFile(const char16_t* outputPath, const char* language) {
  const auto convert = m_DllLoader.GetProc<decltype(&::ZvOCRSDK_ConvertToFile)>("ZvOCRSDK_ConvertToFile");
  // Only the output path is converted; language is passed on exactly as given.
  return convert != nullptr ? convert(ConvertPath(outputPath).c_str(), language) : OCR_ERR_NO_PROC;
}

int ZvOCRHelper::RegProgressBarCallBack(OCRProgressCallback callback) {
  return m_DllLoader.Call<decltype(&::ZvOCRSDK_RegProgressBarCallBack)>("ZvOCRSDK_RegProgressBarCallBack",
                                                                        OCR_ERR_NO_PROC, callback);
}

int ZvOCRHelper::SetPreprocessingParameters(int a, int b, int c, int d, int e, int f) {
  return m_DllLoader.Call<decltype(&::ZvOCRSDK_SetPreprocessingParameters)>("ZvOCRSDK_SetPreprocessingParameters",
                                                                            OCR_ERR_NO_PROC, a, b, c, d, e, f);
}

int ZvOCRHelper::SetPdfParameter(int a, int b, int c) {
  return m_DllLoader.Call<decltype(&::ZvOCRSDK_SetPdfParameter)>("ZvOCRSDK_SetPdfParameter", OCR_ERR_NO_PROC, a, b, c);
}

// The encoding is chosen at each call from the flag set by ReadEngineVersion; a null path gives an
// empty string rather than a null pointer.
std::string ZvOCRHelper::ConvertPath(const char16_t* path) const {
  if (path == nullptr) {
    return {};
  }
  return m_bUseUtf8Path ? WideToUtf8(path) : WideToAnsi(path);
}
