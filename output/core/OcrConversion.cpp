#include "OcrConversion.h"

#include "platform/core/ProgramLog.h"
#include "TextConvert.h"

std::unique_lock<std::mutex> LockOcrEngine() {
  static std::mutex lock;
  return std::unique_lock(lock);
}

int RunOcrConversion(IOcrEngine& engine, IOcrStatus* status, int nType, const std::u16string& path,
                     const std::string& language, int nPage, const char* caller) {
  if (status != nullptr) status->Begin(nType, nPage, engine.GetRecognizeListCount());
  engine.RegProgressBarCallBack(status != nullptr ? status->ProgressCallback() : nullptr);
  if (status != nullptr) status->Post(OCR_UPDATE_SHOW, 0);
  engine.SetPreprocessingParameters(1, 1, 0, 1, 0, 1);
  engine.SetPdfParameter(4, 6, 5);
  const int result = engine.ConvertToFile(path.c_str(), language.c_str());
  if (status != nullptr) status->Post(OCR_UPDATE_FINISH, 0);
  const std::string utf8 = WideToUtf8(path.c_str());
  if (result != 0) {
    LogLine(LOG_ERROR, "%s(nType=%d), ConvertToFile failed, result=%d, %s", caller, nType, result, utf8.c_str());
  } else {
    LogLine(LOG_INFO, "%s(nType=%d), ConvertToFile succeed,%s", caller, nType, utf8.c_str());
  }
  return result;
}
