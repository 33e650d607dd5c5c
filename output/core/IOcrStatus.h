// What an OCR conversion shows while it runs: the OCR status window, reached without knowing
// it. The window layer installs one implementation at start-up; tests install a recorder.
//
// Threads: every operation may be called from any thread; it posts to the window and returns.
#pragma once

#include "ZvOCRSDK.h"

// The OCR types, shared by the OCR savers, the OCR status window and the deferred OCR run.
enum OcrType : int {
  kOcrTypeRtf = 1,
  kOcrTypeXlsx = 2,
  kOcrTypeTxt = 3,
  kOcrTypePdf = 4,
  kOcrTypeMultiPdf = 5,
};

// WM_UI_NOTIFY codes to the OCR status windows.
enum : int { OCR_UPDATE_SHOW = 0, OCR_UPDATE_PROGRESS = 1, OCR_UPDATE_FINISH = 2, OCR_UPDATE_TEXT = 3 };

class IOcrStatus {
 public:
  virtual ~IOcrStatus() = default;
  // Readies the window for a conversion of nType whose recognize list holds total pages;
  // nPage is the number shown until progress arrives. Takes effect before any later Post.
  virtual void Begin(int nType, int nPage, int total) = 0;
  // WM_UI_NOTIFY (code, value) to the window.
  virtual void Post(int code, long long value) = 0;
  // The engine's progress callback that feeds the window.
  virtual OCRProgressCallback ProgressCallback() const = 0;
};

// The installed implementation; null while no window exists, and then nothing is shown.
IOcrStatus* GetOcrStatus();
void SetOcrStatus(IOcrStatus* status);
