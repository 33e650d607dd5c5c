// The engine's recognition library, "ZvOCRSDK_Recognition.so" beside ZvOCRSDK_Core.so:
// Tesseract, the pool of recognisers and the document writers. The engine loads it at its first
// conversion, so that a program that loads the engine as it starts does not also load Tesseract
// and the many libraries Tesseract brings (libcurl, libarchive, image codecs) before anything is
// recognised. Both libraries are built together: C++ types cross between them.
//
// Threads: called with the engine's conversion lock held, one call at a time. The pool keeps a
// recogniser a slot, with its language model loaded, from one conversion to the next until
// ReleasePool. Errors are the engine's result codes (ResultCodes.h); no exception leaves.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "DocumentFormat.h"
#include "ZvOCRSDK.h"

struct RecognitionJob {
  const std::vector<std::string>* pages = nullptr;
  DocumentFormat format = DocumentFormat::kTxt;
  std::string partialPath;  // the document is written here
  std::string title;
  std::string tessdata;
  std::string languageCode;
  OCRProgressCallback progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

extern "C" {
// Recognises the job's pages into its document (see ConversionRun.h); 0 or a result code.
int ZvOCRRecognition_Convert(const RecognitionJob* job);
// Frees the recognisers, their models and what the allocator keeps of them.
void ZvOCRRecognition_ReleasePool();
}
