#include "CScanJob.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "FolderTree.h"
#include "ReplacingFile.h"

#include "platform/core/ProgramLog.h"
#include "output/core/CFileNamer.h"
#include "TextConvert.h"

CScanJob::CScanJob(IHardwareLayer& hld, IDesktopShell& shell, const JobOptions& options, const ButtonCfg& record,
                   int nButton)
    : m_hld(hld),
      m_shell(shell),
      m_nButton(nButton),
      m_nStartSerial(record.nFileNameSN),
      m_options(options),
      m_record(record),
      m_openFolder(options.openFolder) {
  if (m_record.szSaveFolder[0] != u'\0') return;
  const std::size_t n = std::min<std::size_t>(options.saveFolder.size(), kCfgTextChars - 1);
  std::copy_n(options.saveFolder.c_str(), n, m_record.szSaveFolder);
  m_record.szSaveFolder[n] = u'\0';
}

ButtonCfg CScanJob::Record() const {
  std::lock_guard lock(m_recordMutex);
  return m_record;
}

std::u16string CScanJob::OutputFolder() const {
  std::lock_guard lock(m_mutex);
  return m_outputFolder.empty() ? m_options.saveFolder : m_outputFolder;
}

void CScanJob::NoteOutputFolder(const std::u16string& folder) {
  std::lock_guard lock(m_mutex);
  m_outputFolder = folder;
}

void CScanJob::Discard() {
  DeleteFiles();
  std::vector<std::u16string> files = m_deferred.TakeAll();
  if (std::optional<DeferredOcrRun> run = m_deferred.TakeOcr()) {
    files.insert(files.end(), run->pages.begin(), run->pages.end());
    GetFileNamer()->ReleaseName(run->output);
  }
  for (const std::u16string& path : files) std::remove(WStringToAnsi(path).c_str());
}

const char* const CScanJob::kTemporaryPageSuffixes[3] = {".part.jpg", ".part.bmp", ".part.png"};

namespace {

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

ReplacingFile::Existing ExistingFiles(bool overwrite) {
  return overwrite ? ReplacingFile::Existing::kReplace : ReplacingFile::Existing::kKeep;
}

constexpr int kOtherNameAttempts = 100;

}  // namespace

std::u16string CScanJob::FinalPageName(ButtonCfg& job, const char16_t* extension) {
  const JobOptions& options = m_options;
  std::u16string folder = options.saveFolder;
  const int error = FolderWriteError(folder);
  const std::u16string fallback = error != 0 ? WritableFallback(folder, options.fallbackFolder) : std::u16string();
  if (!fallback.empty()) {
    folder = fallback;
    std::lock_guard lock(m_mutex);
    if (!m_folderFailed) {
      m_folderFailed = true;
      m_folderNotice = u"Not saved in \"" + options.saveFolder + u"\": " + AnsiToWString(std::strerror(error)) +
                       u". The pages are saved in \"" + folder + u"\".";
      LogLine(LOG_ERROR, "CScanJob, %s", Utf8(m_folderNotice).c_str());
    }
  }
  {
    std::lock_guard lock(m_mutex);
    m_outputFolder = folder;
  }
  return GetFileNamer()->MakeOutputFileName(job, m_hld, folder, extension, this);
}

std::u16string CScanJob::TemporaryPageName(const std::u16string& final, bool overwrite) {
  const std::size_t dot = final.rfind(u'.');
  const std::string suffix = ".part" + WStringToAnsi(final.substr(dot));
  ReplacingFile page(WStringToAnsi(final), suffix, ExistingFiles(overwrite));
  if (!page.Open(0666)) {
    LogLine(LOG_ERROR, "CScanJob::GetNextFileName, no page can be made beside %s: %s", Utf8(final).c_str(),
            std::strerror(page.Error()));
    return {};
  }
  const std::u16string temporary = AnsiToWString(page.Detach());
  std::lock_guard lock(m_mutex);
  m_pending[temporary] = Pending{final, overwrite};
  return temporary;
}

int CScanJob::GetNextFileName(char16_t* buffer) {
  const char16_t* extension = FinalPageExtension(m_options.format);
  std::u16string path;
  if (extension != nullptr) {
    // The namer advances the job's serial number.
    std::unique_lock record(m_recordMutex);
    const std::u16string final = FinalPageName(m_record, extension);
    const bool overwrite = m_record.bOverWrite != 0;
    record.unlock();
    if (!final.empty()) path = TemporaryPageName(final, overwrite);
    if (path.empty()) GetFileNamer()->ReleaseName(final);
  } else {
    path = GetFileNamer()->MakeTempImageName();
  }
  if (path.size() >= HLD_PATH_CHARS) {
    LogLine(LOG_ERROR, "CScanJob::GetNextFileName, path too long: %s", Utf8(path).c_str());
    std::remove(WStringToAnsi(path).c_str());
    std::lock_guard lock(m_mutex);
    m_pending.erase(path);
    buffer[0] = u'\0';
    return 1;
  }
  std::copy_n(path.c_str(), path.size() + 1, buffer);
  return 1;
}

std::u16string CScanJob::MoveIntoPlace(const std::u16string& temporary) {
  Pending pending;
  {
    std::lock_guard lock(m_mutex);
    const auto it = m_pending.find(temporary);
    if (it == m_pending.end()) return temporary;
    pending = it->second;
    m_pending.erase(it);
  }
  const std::string from = WStringToAnsi(temporary);
  std::string to = WStringToAnsi(pending.final);
  // Another program may have taken the name meanwhile: without overwriting, its file stays and
  // the page takes the next free name. So it does when the name cannot be had at all (a folder
  // of that name): a page left under its temporary name would go at the next start.
  const std::size_t dot = to.rfind('.');
  int error = ReplacingFile::MoveIntoPlace(from, to, ExistingFiles(pending.overwrite));
  for (int n = 1; error != 0 && error != ENOENT && n <= kOtherNameAttempts; ++n) {
    char counter[16];
    std::snprintf(counter, sizeof counter, "_%03d", n);
    to = WStringToAnsi(pending.final).substr(0, dot) + counter + WStringToAnsi(pending.final).substr(dot);
    error = ReplacingFile::MoveIntoPlace(from, to, ReplacingFile::Existing::kKeep);
  }
  if (error == 0) return AnsiToWString(to);
  // The page is still listed under its temporary name, so the output step hands it on.
  LogLine(LOG_ERROR, "CScanJob::AddFile, %s cannot take its name: %s", from.c_str(), std::strerror(error));
  return temporary;
}

int CScanJob::AddFile(const char16_t* path) {
  if (path == nullptr) return 1;
  const std::u16string page = MoveIntoPlace(path);
  std::lock_guard lock(m_mutex);
  m_vecFiles.push_back(page);
  return 1;
}

std::u16string CScanJob::TakeFolderNotice() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_folderNotice, {});
}

void CScanJob::RemoveUnfinished() {
  std::map<std::u16string, Pending> unfinished;
  {
    std::lock_guard lock(m_mutex);
    unfinished = std::exchange(m_pending, {});
  }
  for (const auto& [temporary, pending] : unfinished) {
    std::remove(WStringToAnsi(temporary).c_str());
    GetFileNamer()->ReleaseName(pending.final);
  }
}

std::vector<std::u16string> CScanJob::GetFiles() const {
  std::lock_guard lock(m_mutex);
  return m_vecFiles;
}

std::vector<std::u16string> CScanJob::TakeFiles() {
  RemoveUnfinished();
  std::lock_guard lock(m_mutex);
  return std::exchange(m_vecFiles, {});
}

void CScanJob::DeleteFiles() {
  for (const std::u16string& path : TakeFiles()) std::remove(WStringToAnsi(path).c_str());
}
