/*
 * Runs held-back OCR conversions, each on its own thread. Start prunes threads that have already
 * ended, then adds one that calls DeferredOCRThreadProc and sets the run's shared flag as its last
 * step. Join, and so the destructor of the program-wide instance, waits for all of them. Each run
 * queues and converts its pages under LockOcrEngine, so conversions go one at a time. It then
 * gives back the output's reserved name. On success it deletes the pages and their note. On
 * failure it moves the pages to the first folder of keepFolders that takes them and reports where
 * they are.
 */
#include "DeferredOcrThread.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "FolderTree.h"
#include "OcrConversion.h"
#include "TextConvert.h"
#include "output/core/DocumentPlacement.h"
#include "output/core/PageManifest.h"
#include "output/core/CFileNamer.h"
#include "platform/core/ProgramLog.h"

namespace {

// Utf8 turns a UTF-16 path into UTF-8 for log lines.
std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

constexpr int kOcrFailedStatus = 235;

// Keeps the trailing "/". A path with no "/" gives "", since npos + 1 wraps to 0.
std::u16string FolderOf(const std::u16string& path) { return path.substr(0, path.rfind(u'/') + 1); }

std::u16string WithSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// The page under the output's name with its own extension in the first folder that takes it
// (the first free "_NNN" variant when taken); "" when none does.
std::u16string KeepPage(const std::u16string& page, const DeferredOcrRun& run) {
  // The stem is the output's name up to its last dot, or the whole name when there is none. The
  // extension is taken from the page and includes its dot.
  const std::u16string name = run.output.substr(run.output.rfind(u'/') + 1);
  const std::u16string stem = name.substr(0, name.rfind(u'.'));
  const std::u16string extension = page.substr(page.rfind(u'.'));
  for (const std::u16string& folder : run.keepFolders) {
    // Empty or unwritable folders are skipped. With kKeep an existing file is never replaced.
    if (folder.empty() || FolderWriteError(folder) != 0) continue;
    std::string moved;
    if (MoveDocumentIntoPlace(WStringToAnsi(page), WStringToAnsi(WithSlash(folder) + stem + extension),
                              ReplacingFile::Existing::kKeep, moved) == 0)
      return AnsiToWString(moved);
  }
  return {};
}

// The pages of a failed run go where the user finds them, and the user is told why and where.
void KeepPagesOfFailedRun(const DeferredOcrRun& run, int result) {
  std::vector<std::u16string> folders;
  for (const std::u16string& page : run.pages) {
    const std::u16string kept = KeepPage(page, run);
    // A page that no folder took stays where it was, and its own folder is reported.
    const std::u16string folder = kept.empty() ? FolderOf(page) : FolderOf(kept);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  std::u16string detail = OcrFailureText(result, run.language);
  // Each distinct folder is named once, with its trailing "/" cut off.
  for (const std::u16string& folder : folders)
    detail += u" The pages are in \"" + folder.substr(0, folder.size() - 1) + u"\".";
  LogLine(LOG_WARN, "DeferredOCRThreadProc, %d pages kept: %s", static_cast<int>(run.pages.size()),
          Utf8(detail).c_str());
  if (run.report) run.report(kOcrFailedStatus, detail);
}

}  // namespace

DeferredOcrThread::~DeferredOcrThread() { Join(); }

void DeferredOcrThread::Start(DeferredOcrRun run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell) {
  std::lock_guard lock(m_lock);
  // Ended runs are joined here so that their threads do not pile up; they return at once.
  std::erase_if(m_runs, [](Run& earlier) {
    if (!earlier.ended->load()) return false;
    earlier.thread.join();
    return true;
  });
  auto ended = std::make_shared<std::atomic<bool>>(false);
  // The run is moved into the thread. The engine and the shell are captured by reference, so they
  // must outlive the thread. The flag is shared so that it lives as long as either side.
  std::thread thread([run = std::move(run), &engine, status, &shell, ended] {
    DeferredOCRThreadProc(run, engine, status, shell);
    *ended = true;
  });
  m_runs.push_back({std::move(thread), std::move(ended)});
}

void DeferredOcrThread::Join() {
  // The lock is held while joining, so a Start from another thread waits until every run has
  // ended.
  std::lock_guard lock(m_lock);
  for (Run& run : m_runs) run.thread.join();
  m_runs.clear();
}

bool DeferredOCRThreadProc(const DeferredOcrRun& run, IOcrEngine& engine, IOcrStatus* status, IDesktopShell& shell) {
  int result = 0;
  std::u16string written;
  // The note of the pages is written before converting. It is removed after either outcome, but
  // after success only when it is non-empty.
  const std::string note = NotePagesOfOutput(run.output, run.pages);
  {
    // The lock covers both queueing and converting, so another run's pages cannot join this list.
    const auto engineLock = LockOcrEngine();
    for (const std::u16string& page : run.pages) engine.AddFileToRecognizeList(page.c_str());
    result = RunOcrConversion(engine, status, run.type, run.output, run.language, static_cast<int>(run.pages.size()),
                              "DeferredOCRThreadProc",
                              run.overwrite ? ReplacingFile::Existing::kReplace : ReplacingFile::Existing::kKeep,
                              &written);
  }
  // Held for this run since its job ended: written or given up now.
  GetFileNamer()->ReleaseName(run.output);
  std::error_code ignored;
  if (result != 0) {
    std::filesystem::remove(note, ignored);
    KeepPagesOfFailedRun(run, result);
    return false;
  }
  // Pages are deleted only after a successful conversion. Removal errors are ignored.
  for (const std::u16string& page : run.pages) std::filesystem::remove(std::filesystem::path(page), ignored);
  if (!note.empty()) std::filesystem::remove(note, ignored);
  if (run.openAfter) shell.OpenFile(written);
  return true;
}

DeferredOcrThread& GetDeferredOcrThread() {
  // A function-local static, made on first use. Its destructor joins any run still going when the
  // program exits.
  static DeferredOcrThread thread;
  return thread;
}
