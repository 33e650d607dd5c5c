// The binding of the OCR engine ("OCR Engine/ZvOCRSDK_Core.so"). A wrapper whose function is
// missing returns OCR_ERR_NO_PROC (-95) without converting anything. Paths go to the engine
// as UTF-8 when its file version is 1.2 or later, else in the ANSI code page. The wrappers are
// called from the UI thread, the thread that finishes a job and the deferred OCR thread;
// CancelProcess is the one call made while another thread is inside ConvertToFile.
#pragma once

#include "output/core/IOcrEngine.h"
#include "platform/core/CDllLoader.h"
#include "ZvOCRSDK.h"

#include <atomic>
#include <string>

class ZvOCRHelper : public IOcrEngine {
 public:
  ZvOCRHelper() = default;
  ~ZvOCRHelper() override = default;
  ZvOCRHelper(const ZvOCRHelper&) = delete;
  ZvOCRHelper& operator=(const ZvOCRHelper&) = delete;

  CDllLoader& GetDllLoader() { return m_DllLoader; }
  bool UsesUtf8Path() const { return m_bUseUtf8Path; }

  // Loads the engine from path (narrow, ANSI) and stores the result as the loaded flag; a
  // loaded engine's file version decides how paths are passed from then on.
  bool LoadDll(const char* path);
  int Init();
  // Logs around the engine's shutdown; an exception inside it is caught and gives 0.
  int UnInit();

  int GetLanguageCount(int* count);
  int GetLanguageName(int index, char16_t* name);
  int GetRecognizeListCount() override;
  int CancelProcess() override;
  int AddFileToRecognizeList(const char16_t* path) override;
  int ConvertToFile(const char16_t* outputPath, const char* language) override;
  int RegProgressBarCallBack(OCRProgressCallback callback) override;
  int SetPreprocessingParameters(int a, int b, int c, int d, int e, int f) override;
  int SetPdfParameter(int a, int b, int c) override;

 private:
  std::string ConvertPath(const char16_t* path) const;
  void ReadEngineVersion(const char* path);

  std::atomic<bool> m_bUseUtf8Path{false};
  CDllLoader m_DllLoader;
};
