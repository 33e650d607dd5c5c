// The installed OCR engine as the program meets it: loaded once per test process with dlopen,
// whatever the environment tells OpenMP (the engine limits its own threads), its eleven
// functions bound by name.
#pragma once

#include <string>
#include <vector>

#include "ZvOCRSDK.h"

struct OcrEngineBinding {
  decltype(&ZvOCRSDK_Init) Init = nullptr;
  decltype(&ZvOCRSDK_UnInit) UnInit = nullptr;
  decltype(&ZvOCRSDK_GetLanguageCount) GetLanguageCount = nullptr;
  decltype(&ZvOCRSDK_GetLanguageName) GetLanguageName = nullptr;
  decltype(&ZvOCRSDK_AddFileToRecognizeList) AddFileToRecognizeList = nullptr;
  decltype(&ZvOCRSDK_GetRecognizeListCount) GetRecognizeListCount = nullptr;
  decltype(&ZvOCRSDK_RegProgressBarCallBack) RegProgressBarCallBack = nullptr;
  decltype(&ZvOCRSDK_SetPreprocessingParameters) SetPreprocessingParameters = nullptr;
  decltype(&ZvOCRSDK_SetPdfParameter) SetPdfParameter = nullptr;
  decltype(&ZvOCRSDK_ConvertToFile) ConvertToFile = nullptr;
  decltype(&ZvOCRSDK_CancelProcess) CancelProcess = nullptr;

  bool Complete() const;
  // Queues pages and converts them the way the program does (parameters, then the conversion).
  int Convert(const std::vector<std::string>& pages, const std::string& output,
              const std::string& language = "English");
  // The names the engine lists, in its order.
  std::vector<std::string> LanguageNames();
};

std::string OcrEnginePath();
// The engine, loaded and bound on first use; nullptr when it does not load.
OcrEngineBinding* LoadOcrEngine();
