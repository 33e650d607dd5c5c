/*
 * Carries each page of one job from a temporary path in the private folder to its final name, and
 * hands out or deletes what the job wrote. GetNextFileName reserves a final name in m_pending for
 * formats that are their own output, and AddFile moves the page there through MoveIntoPlace,
 * stepping through PageFolders when a folder refuses files. Each failing folder is recorded once
 * in m_failures and turned by TellWherePagesGo into a notice that TakeFolderNotice drains.
 * m_recordMutex guards the settings snapshot; m_mutex guards the lists, the pending map and the
 * notices.
 */
#include "CScanJob.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <sys/statvfs.h>
#include <unistd.h>

#include "FolderTree.h"
#include "HandleStatusCode.h"
#include "TempFiles.h"
#include "ReplacingFile.h"

#include "platform/core/ProgramLog.h"
#include "output/core/CFileNamer.h"
#include "output/core/FolderPolicy.h"
#include "output/core/DocumentPlacement.h"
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
  // Copies at most kCfgTextChars - 1 units, so the terminator written at index n always fits; a
  // longer folder is cut short, not rejected.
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
  // The folder noted by a moved page or by the output step wins; until one is noted, the options'
  // save folder is reported.
  return m_outputFolder.empty() ? m_options.saveFolder : m_outputFolder;
}

void CScanJob::NoteDeferredOcrOutput(const std::u16string& output) {
  std::lock_guard lock(m_mutex);
  m_deferredOcrOutput = output;
}

std::u16string CScanJob::DeferredOcrOutput() const {
  std::lock_guard lock(m_mutex);
  return m_deferredOcrOutput;
}

void CScanJob::NoteOutputFolder(const std::u16string& folder) {
  std::lock_guard lock(m_mutex);
  m_outputFolder = folder;
}

void CScanJob::Discard() {
  DeleteFiles();
  std::vector<std::u16string> files = m_deferred.TakeAll();
  // A held-back OCR run adds its page files to the deletion and gives its reserved output name
  // back; a file that cannot be removed is passed over.
  if (std::optional<DeferredOcrRun> run = m_deferred.TakeOcr()) {
    files.insert(files.end(), run->pages.begin(), run->pages.end());
    GetFileNamer()->ReleaseName(run->output);
  }
  for (const std::u16string& path : files) std::remove(WStringToAnsi(path).c_str());
}

namespace {

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

ReplacingFile::Existing ExistingFiles(bool overwrite) {
  return overwrite ? ReplacingFile::Existing::kReplace : ReplacingFile::Existing::kKeep;
}

std::u16string FolderOfPath(const std::u16string& path) {
  // Keeps the trailing slash, e.g. "/a/b/p.jpg" gives "/a/b/"; a path without any slash gives an
  // empty folder.
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string WithoutSlash(std::u16string folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  return folder;
}

}  // namespace

std::vector<std::u16string> CScanJob::PageFolders() const { return JobFolders(m_options); }

bool CScanJob::FolderFailed(const std::u16string& folder) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_failures.begin(), m_failures.end(), [&](const auto& f) { return SameFolder(f.folder, folder); });
}

void CScanJob::NoteFolderFailure(const std::u16string& folder, int error) {
  std::lock_guard lock(m_mutex);
  // A folder is recorded and logged only on its first failure; a later error for it keeps the
  // first error number.
  if (std::any_of(m_failures.begin(), m_failures.end(), [&](const auto& f) { return SameFolder(f.folder, folder); }))
    return;
  m_failures.push_back(FolderFailure{folder, error});
  LogLine(LOG_ERROR, "CScanJob, pages cannot be written in %s: %s", Utf8(folder).c_str(), std::strerror(error));
}

std::u16string CScanJob::WritablePageFolder() {
  for (const std::u16string& folder : PageFolders()) {
    if (FolderFailed(folder)) continue;
    if (const int error = FolderWriteError(folder); error != 0) {
      NoteFolderFailure(folder, error);
      continue;
    }
    return folder;
  }
  return {};
}

void CScanJob::TellWherePagesGo(const std::u16string& folder, bool privateFolder) {
  std::lock_guard lock(m_mutex);
  // Nothing is said while no folder has failed, and nothing again for the folder last told, so
  // each new destination is announced once.
  if (m_failures.empty() || SameFolder(folder, m_toldFolder)) return;
  m_toldFolder = folder;
  std::u16string text;
  // Every failure so far is listed each time, e.g. with a failed save folder: Not saved in
  // "/scans": <reason>. The pages are saved in "/fallback".
  for (const FolderFailure& failure : m_failures)
    text += u"Not saved in \"" + WithoutSlash(failure.folder) + u"\": " + AnsiToWString(std::strerror(failure.error)) +
            u". ";
  text += (privateFolder ? u"The pages are kept in \"" : u"The pages are saved in \"") + WithoutSlash(folder) + u"\".";
  LogLine(LOG_ERROR, "CScanJob, %s", Utf8(text).c_str());
  m_folderNotice += (m_folderNotice.empty() ? u"" : u"\n") + text;
}

std::u16string CScanJob::FinalPageName(const std::u16string& extension) {
  const std::u16string folder = WritablePageFolder();
  if (folder.empty()) return {};
  // Any folder other than the save folder is announced; TellWherePagesGo ignores this while
  // nothing has failed.
  if (!SameFolder(folder, m_options.saveFolder)) TellWherePagesGo(folder, false);
  {
    std::lock_guard lock(m_mutex);
    m_outputFolder = folder;
  }
  // The namer advances the job's serial number.
  std::lock_guard record(m_recordMutex);
  return GetFileNamer()->MakeOutputFileName(m_record, m_hld, folder, extension, this);
}

int CScanJob::GetNextFileName(char16_t* buffer) {
  const char16_t* extension = FinalPageExtension(m_options.format);
  // A format without a final page extension gets a temporary .jpg name and no pending entry, so
  // AddFile keeps it under that name for the output step.
  std::u16string path = GetFileNamer()->MakeTempImageName(extension != nullptr ? extension : u"jpg");
  if (extension != nullptr && !path.empty()) {
    const bool overwrite = Record().bOverWrite != 0;
    const std::u16string final = FinalPageName(extension);
    std::lock_guard lock(m_mutex);
    // An empty final name, when no folder is writable, is still recorded; MoveIntoPlace then skips
    // its loop and keeps the page where it was written.
    m_pending[path] = Pending{final, overwrite};
  }
  // A path of HLD_PATH_CHARS or more units leaves no room for the terminator: the temporary file
  // and the reserved final name are given up and the buffer is emptied.
  if (path.size() >= HLD_PATH_CHARS) {
    LogLine(LOG_ERROR, "CScanJob::GetNextFileName, path too long: %s", Utf8(path).c_str());
    std::remove(WStringToAnsi(path).c_str());
    std::unique_lock lock(m_mutex);
    if (const auto it = m_pending.find(path); it != m_pending.end()) {
      const std::u16string final = it->second.final;
      m_pending.erase(it);
      lock.unlock();
      GetFileNamer()->ReleaseName(final);
    }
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
  // The hardware layer reported a page it did not leave: nothing to move.
  if (::access(from.c_str(), F_OK) != 0) {
    GetFileNamer()->ReleaseName(pending.final);
    return temporary;
  }
  // Another program may have taken the name meanwhile: without overwriting, its file stays and
  // the page takes the next free name, as it does when the name cannot be had at all (a folder
  // of that name). A folder that takes no file (full, read-only, no inode left) gives way to
  // the next one.
  std::u16string final = pending.final;
  // Each round tries one final name; after a failure that name is released and a new one is drawn
  // from the next writable folder, e.g. save folder full, then fallback, then last resort, then
  // stay.
  while (!final.empty()) {
    const std::u16string folder = FolderOfPath(final);
    // A page named before its folder failed goes straight to the next one.
    if (!FolderFailed(folder)) {
      std::string to;
      const int error = MoveDocumentIntoPlace(from, WStringToAnsi(final), ExistingFiles(pending.overwrite), to);
      if (error == 0) {
        if (!SameFolder(folder, m_options.saveFolder)) TellWherePagesGo(folder, false);
        NoteOutputFolder(folder);
        return AnsiToWString(to);
      }
      NoteFolderFailure(folder, error);
    }
    GetFileNamer()->ReleaseName(final);
    final = FinalPageName(FinalPageExtension(m_options.format));
  }
  // No folder took it: the page stays where it was written, and the user hears where that is.
  TellWherePagesGo(FolderOfPath(temporary), true);
  LogLine(LOG_ERROR, "CScanJob::AddFile, %s is kept where it was written", from.c_str());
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

std::u16string PageFolderFullNotice() {
  // Less than a page at the lowest resolution, or no free inode, is a full disk.
  constexpr unsigned long long kRoomForAPage = 1ULL << 20;
  const std::string folder = temp_files::PrivateTempFolder();
  struct statvfs disk {};
  // An empty folder name or a failed statvfs gives no notice.
  if (folder.empty() || ::statvfs(folder.c_str(), &disk) != 0) return {};
  // Full means less than 1 MiB available to unprivileged users, e.g. 200 free blocks of 4096 bytes
  // = 819200 bytes counts as full; or a file system that counts inodes with none available.
  const bool full = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoomForAPage ||
                    (disk.f_files > 0 && disk.f_favail == 0);
  if (!full) return {};
  const std::u16string message = StatusMessage(STATUS_TEMP_FOLDER_FULL);
  // A switched-off message stays empty, so no folder line stands alone; otherwise the folder
  // follows on a second line in quotes.
  return message.empty() ? message : message + u"\n\"" + WithoutSlash(AnsiToWString(folder)) + u"\"";
}
