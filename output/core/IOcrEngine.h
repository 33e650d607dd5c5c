// What the output step asks of the OCR engine: queue pages, convert the queue into one file,
// report progress. The program core hands in its OCR object; tests hand in a fake. Every call
// answers the engine's result, or OCR_ERR_NO_PROC (-95) when the engine lacks the function.
//
// Threads: called on the thread that runs the output step and on the deferred OCR thread, one
// conversion at a time; CancelProcess may come from the UI thread while ConvertToFile blocks.
#pragma once

#include "ZvOCRSDK.h"

class IOcrEngine {
 public:
  virtual ~IOcrEngine() = default;
  virtual int AddFileToRecognizeList(const char16_t* path) = 0;
  virtual int GetRecognizeListCount() = 0;
  virtual int RegProgressBarCallBack(OCRProgressCallback callback) = 0;
  virtual int SetPreprocessingParameters(int a, int b, int c, int d, int e, int f) = 0;
  virtual int SetPdfParameter(int a, int b, int c) = 0;
  // Blocks until every queued page is in outputPath or the conversion failed or was cancelled;
  // 0 on success. The recognize list is empty afterwards whatever the result.
  virtual int ConvertToFile(const char16_t* outputPath, const char* language) = 0;
  virtual int CancelProcess() = 0;
};
