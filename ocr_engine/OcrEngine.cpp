/*
 * Implements the engine singleton. Init finds the tessdata folder and its installed languages, and
 * AddPage queues page paths. Convert takes the whole queue, checks the language, the format and
 * the pages, has the recognition library write into a partial file beside the output, and then
 * commits that file. m_conversionLock is always taken before m_stateLock, so Init, UnInit and
 * conversions exclude each other while list calls only wait for the short state sections. After
 * each conversion the idle thread gets the time of last use and frees the recogniser pool once
 * kIdleRelease passes without another conversion.
 */
#include "OcrEngine.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "DocumentFormat.h"
#include "EngineLog.h"
#include "OutputFile.h"
#include "RecognitionLibrary.h"
#include "ResultCodes.h"

namespace {

// The document's title: its file name without the extension.
std::string TitleOf(const std::string& outputPath) {
  return std::filesystem::path(DocumentFileName(outputPath)).stem().string();
}

}  // namespace

OcrEngine& OcrEngine::Instance() {
  static OcrEngine engine;
  return engine;
}

OcrEngine::~OcrEngine() { StopIdleThread(); }

int OcrEngine::Init() {
  std::lock_guard conversion(m_conversionLock);
  // The folder scan runs before m_stateLock is taken, so the count and name calls are not held up
  // by disk access.
  std::string tessdata = FindTessdataFolder();
  std::vector<OcrLanguage> languages = InstalledOcrLanguages(tessdata);
  std::lock_guard state(m_stateLock);
  m_tessdata = std::move(tessdata);
  m_languages = std::move(languages);
  m_initialised = !m_languages.empty();
  if (!m_initialised) EngineLog("no language data found (TESSDATA_PREFIX or the distribution's tessdata folder)");
  return m_initialised ? result::kOk : result::kOcrNotInitialised;
}

int OcrEngine::UnInit() {
  // Set before waiting for m_conversionLock, so a running conversion stops early instead of making
  // UnInit wait for all its pages.
  m_cancel = true;
  StopIdleThread();
  std::lock_guard conversion(m_conversionLock);
  if (RecognitionLibrary* library = RecognitionLibrary::IfLoaded()) library->ReleasePool();
  std::lock_guard state(m_stateLock);
  m_initialised = false;
  m_languages.clear();
  m_pages.clear();
  return result::kOk;
}

int OcrEngine::LanguageCount(int* count) {
  if (!count) return result::kOcrBadArgument;
  std::lock_guard state(m_stateLock);
  *count = static_cast<int>(m_languages.size());
  // The count is written before the check, so an engine that is not initialised reports 0 together
  // with its error.
  return m_initialised ? result::kOk : result::kOcrNotInitialised;
}

int OcrEngine::LanguageName(int index, char16_t* name) {
  if (!name) return result::kOcrBadArgument;
  // Cleared first, so a bad index still leaves an empty string.
  name[0] = 0;
  std::lock_guard state(m_stateLock);
  if (index < 0 || static_cast<std::size_t>(index) >= m_languages.size()) return result::kOcrBadArgument;
  const std::string& text = m_languages[static_cast<std::size_t>(index)].name;  // ASCII
  std::size_t length = 0;
  // Copies at most OCR_LANGUAGE_NAME_CHARS - 1 characters, so a 30-character name keeps 23 and the
  // terminator. Each ASCII byte widens to one UTF-16 unit.
  for (; length < text.size() && length + 1 < OCR_LANGUAGE_NAME_CHARS; ++length)
    name[length] = static_cast<char16_t>(text[length]);
  name[length] = 0;
  return result::kOk;
}

int OcrEngine::AddPage(const char* path) {
  if (!path || !*path) return result::kOcrBadArgument;
  std::lock_guard state(m_stateLock);
  m_pages.emplace_back(path);
  return result::kOk;
}

int OcrEngine::PageCount() {
  std::lock_guard state(m_stateLock);
  return static_cast<int>(m_pages.size());
}

std::vector<std::string> OcrEngine::TakePages() {
  std::lock_guard state(m_stateLock);
  return std::exchange(m_pages, {});
}

int OcrEngine::Convert(const char* outputPath, const char* language) {
  std::lock_guard conversion(m_conversionLock);
  m_cancel = false;
  // The pages are taken before the arguments are checked, so the list is empty afterwards even
  // when the arguments are refused.
  const std::vector<std::string> pages = TakePages();
  if (!outputPath || !*outputPath || !language) return result::kOcrBadArgument;
  const int code = ConvertPages(pages, outputPath, language);
  if (code != 0) EngineLog("conversion of %zu pages into %s failed (%d)", pages.size(), outputPath, code);
  // Runs after every conversion, failed ones included, so the idle deadline restarts from now.
  ReleaseWhenIdle(std::chrono::steady_clock::now());
  return code;
}

void OcrEngine::ReleaseWhenIdle(std::chrono::steady_clock::time_point lastUse) {
  std::lock_guard idle(m_idleLock);
  m_lastUse = lastUse;
  m_stopIdle = false;
  // The thread is started only once. Later calls only move m_lastUse and wake the thread so that
  // it recomputes its deadline.
  if (!m_idleThread.joinable()) {
    try {
      m_idleThread = std::thread(&OcrEngine::IdleLoop, this);
    } catch (const std::system_error& error) {
      EngineLog("cannot start the thread that frees idle recognisers: %s", error.what());
    }
  }
  m_idleWake.notify_all();
}

void OcrEngine::IdleLoop() {
  std::unique_lock idle(m_idleLock);
  while (!m_stopIdle) {
    if (!m_lastUse) {
      m_idleWake.wait(idle);
      continue;
    }
    const auto due = *m_lastUse + kIdleRelease;
    // A notify means a new last use or a stop, so the loop starts again and reads the current
    // state.
    if (m_idleWake.wait_until(idle, due) != std::cv_status::timeout || m_stopIdle) continue;
    // Rechecked in case a later use was recorded just as the wait timed out.
    if (!m_lastUse || *m_lastUse + kIdleRelease > std::chrono::steady_clock::now()) continue;
    m_lastUse.reset();
    // Unlocked while freeing the pool, so ReleaseWhenIdle is not held up. ReleasePool only tries
    // the conversion lock.
    idle.unlock();
    ReleasePool();
    idle.lock();
  }
}

void OcrEngine::ReleasePool() {
  // A conversion that started meanwhile uses the pool and waits to release it again later.
  std::unique_lock conversion(m_conversionLock, std::try_to_lock);
  if (!conversion.owns_lock()) return;
  if (RecognitionLibrary* library = RecognitionLibrary::IfLoaded()) library->ReleasePool();
}

void OcrEngine::StopIdleThread() {
  std::thread ending;
  {
    std::lock_guard idle(m_idleLock);
    m_stopIdle = true;
    m_lastUse.reset();
    // The thread is moved out under the lock and joined outside it, because IdleLoop needs
    // m_idleLock to see m_stopIdle.
    ending = std::move(m_idleThread);
  }
  m_idleWake.notify_all();
  if (ending.joinable()) ending.join();
}

int OcrEngine::ConvertPages(const std::vector<std::string>& pages, const std::string& outputPath,
                            const std::string& language) {
  std::string tessdata;
  std::optional<OcrLanguage> chosen;
  {
    std::lock_guard state(m_stateLock);
    // The language and the folder are copied under the lock, and the conversion then runs without
    // m_stateLock.
    if (!m_initialised) return result::kOcrNotInitialised;
    chosen = FindOcrLanguage(m_languages, language);
    tessdata = m_tessdata;
  }
  if (!chosen) {
    EngineLog("no installed language is named \"%s\"", language.c_str());
    return result::kOcrUnknownLanguage;
  }
  const std::optional<DocumentFormat> format = FormatFromPath(outputPath);
  if (!format) return result::kOcrUnknownFormat;
  if (pages.empty()) return result::kOcrNoPages;
  // Created before the recognition library is fetched, so an unwritable folder fails early.
  std::optional<OutputFile> output = OutputFile::CreateBeside(outputPath);
  if (!output) return result::kOcrWriteFailed;
  RecognitionLibrary* library = RecognitionLibrary::Get();
  if (!library) return result::kOcrEngineFailed;
  RecognitionJob job;
  job.pages = &pages;
  job.format = *format;
  job.partialPath = output->PartialPath();
  job.title = TitleOf(outputPath);
  job.tessdata = std::move(tessdata);
  job.languageCode = chosen->code;
  // The callback is read once, so changing it during a conversion only affects the next one.
  job.progress = m_progress.load();
  job.cancel = &m_cancel;
  const int code = library->Convert(job);
  // On failure, output's destructor removes the partial file.
  if (code != 0) return code;
  return output->Commit() ? result::kOk : result::kOcrWriteFailed;
}
