// The engine behind the exported functions: the installed languages, the recognize list, the
// progress callback and the conversions, which the recognition library (Recognition.h) runs
// with its pool of one recogniser per slot; the pool keeps its language models loaded between
// conversions until the engine has been idle for kIdleRelease.
//
// Threads: every member may be called from any thread. Conversions run one at a time (a second
// one waits for the first); Cancel may be called while one runs and stops it. Init and UnInit
// wait for a running conversion. After the first conversion a thread of the engine's own waits
// to free the idle pool; UnInit and the destructor end it. Errors are the engine's result codes
// (ResultCodes.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OcrLanguages.h"
#include "ZvOCRSDK.h"

class OcrEngine {
 public:
  // Loading the four models again takes a fraction of a second; holding them idle takes some
  // 40 MB each. Batches of one session follow each other closer than this.
  static constexpr std::chrono::seconds kIdleRelease{20};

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
  void ReleaseWhenIdle(std::chrono::steady_clock::time_point lastUse);
  void IdleLoop();
  void StopIdleThread();
  void ReleasePool();

  std::mutex m_stateLock;  // guards the members up to m_pages
  bool m_initialised = false;
  std::string m_tessdata;
  std::vector<OcrLanguage> m_languages;
  std::vector<std::string> m_pages;

  std::mutex m_conversionLock;  // one conversion at a time; guards the recognition library

  std::mutex m_idleLock;  // guards the members up to m_idleThread
  std::condition_variable m_idleWake;
  std::optional<std::chrono::steady_clock::time_point> m_lastUse;  // a pool to free, and since when
  bool m_stopIdle = false;
  std::thread m_idleThread;

  std::atomic<OCRProgressCallback> m_progress{nullptr};
  std::atomic<bool> m_cancel{false};
};
