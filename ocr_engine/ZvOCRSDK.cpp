// The engine's exported functions: C linkage, and no exception crosses them (an unexpected one
// gives kOcrEngineFailed). Only these eleven names are exported (ZvOCRSDK_Core.map).
#include "ZvOCRSDK.h"

#include "EngineLog.h"
#include "OcrEngine.h"
#include "ResultCodes.h"

namespace {

template <typename Action>
int Guarded(const char* name, Action action) noexcept {
  try {
    return action();
  } catch (const std::exception& error) {
    EngineLog("%s: %s", name, error.what());
  } catch (...) {
    EngineLog("%s: unexpected failure", name);
  }
  return result::kOcrEngineFailed;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ZvOCRSDK_Init() {
  return Guarded("ZvOCRSDK_Init", [] { return OcrEngine::Instance().Init(); });
}

__attribute__((visibility("default"))) int ZvOCRSDK_UnInit() {
  return Guarded("ZvOCRSDK_UnInit", [] { return OcrEngine::Instance().UnInit(); });
}

__attribute__((visibility("default"))) int ZvOCRSDK_GetLanguageCount(int* count) {
  return Guarded("ZvOCRSDK_GetLanguageCount", [&] { return OcrEngine::Instance().LanguageCount(count); });
}

__attribute__((visibility("default"))) int ZvOCRSDK_GetLanguageName(int index, char16_t* name) {
  return Guarded("ZvOCRSDK_GetLanguageName", [&] { return OcrEngine::Instance().LanguageName(index, name); });
}

__attribute__((visibility("default"))) int ZvOCRSDK_AddFileToRecognizeList(const char* path) {
  return Guarded("ZvOCRSDK_AddFileToRecognizeList", [&] { return OcrEngine::Instance().AddPage(path); });
}

__attribute__((visibility("default"))) int ZvOCRSDK_GetRecognizeListCount() {
  return Guarded("ZvOCRSDK_GetRecognizeListCount", [] { return OcrEngine::Instance().PageCount(); });
}

__attribute__((visibility("default"))) int ZvOCRSDK_RegProgressBarCallBack(OCRProgressCallback callback) {
  OcrEngine::Instance().SetProgressCallback(callback);
  return result::kOk;
}

// The pre-processing and PDF parameters have no effect: Tesseract chooses its own
// binarisation, and the PDF keeps each page's image as it is.
__attribute__((visibility("default"))) int ZvOCRSDK_SetPreprocessingParameters(int, int, int, int, int, int) {
  return result::kOk;
}

__attribute__((visibility("default"))) int ZvOCRSDK_SetPdfParameter(int, int, int) { return result::kOk; }

__attribute__((visibility("default"))) int ZvOCRSDK_ConvertToFile(const char* outputPath, const char* language) {
  return Guarded("ZvOCRSDK_ConvertToFile", [&] { return OcrEngine::Instance().Convert(outputPath, language); });
}

__attribute__((visibility("default"))) int ZvOCRSDK_CancelProcess() {
  OcrEngine::Instance().Cancel();
  return result::kOk;
}

}  // extern "C"
