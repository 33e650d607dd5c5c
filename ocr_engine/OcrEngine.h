// The engine behind the exported functions: the installed languages, the recognize list, the
// progress callback and the conversions, with a pool of one recogniser per slot that keeps its
// language model loaded between conversions.
//
// Threads: every member may be called from any thread. Conversions run one at a time (a second
// one waits for the first); Cancel may be called while one runs and stops it. Init and UnInit
// wait for a running conversion. Errors are the engine's result codes (ResultCodes.h).
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OcrLanguages.h"
#include "ZvOCRSDK.h"

class PageRecognizer;

class OcrEngine {
 public:
  static constexpr int kSlots = 4;

  static OcrEngine& Instance();
  ~OcrEngine();

  // Finds the language data; fails when no language of the table is installed.
  int Init();
  // Frees the recognisers and empties the recognize list.
  int UnInit();

  int LanguageCount(int* count);
  // name receives at most OCR_LANGUAGE_NAME_CHARS - 1 characters and a terminator.
  int LanguageName(int index, char16_t* name);

  int AddPage(const char* path);
  int PageCount();
  void SetProgressCallback(OCRProgressCallback callback) { m_progress = callback; }

  // All queued pages into one document at outputPath, format from its extension; the list is
  // empty afterwards whatever the result.
  int Convert(const char* outputPath, const char* language);
  void Cancel() { m_cancel = true; }

 private:
  OcrEngine() = default;
  std::vector<std::string> TakePages();
  int ConvertPages(const std::vector<std::string>& pages, const std::string& outputPath, const std::string& language);
  std::vector<PageRecognizer*> Recognizers(std::size_t pages);

  std::mutex m_stateLock;  // guards the members up to m_pages
  bool m_initialised = false;
  std::string m_tessdata;
  std::vector<OcrLanguage> m_languages;
  std::vector<std::string> m_pages;

  std::mutex m_conversionLock;  // one conversion at a time; guards the pool
  std::array<std::unique_ptr<PageRecognizer>, kSlots> m_pool;

  std::atomic<OCRProgressCallback> m_progress{nullptr};
  std::atomic<bool> m_cancel{false};
};
