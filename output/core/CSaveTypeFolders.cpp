// Where CSaveType's outputs go, and what happens to the pages when an output cannot be written.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CSaveType.h"
#include "FolderTree.h"
#include "ResultCodes.h"
#include "TempFiles.h"
#include "TextConvert.h"
#include "output/core/CFileNamer.h"
#include "output/core/FolderPolicy.h"
#include "output/core/OcrConversion.h"
#include "platform/core/ProgramLog.h"

namespace {

// Status codes for ReportWriteFailure. When several failures were noted, 232 wins over 235, which
// wins over 239.
constexpr int kOutputFailedStatus = 232;
constexpr int kOcrFailedStatus = 235;
constexpr int kPdfFailedStatus = 239;

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }
std::string Ansi(const std::u16string& text) { return WStringToAnsi(text); }

std::u16string WithoutSlash(std::u16string folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  return folder;
}

std::u16string ExtensionOf(const std::u16string& path) {
  const std::size_t dot = path.rfind(u'.');
  const std::size_t slash = path.rfind(u'/');
  // A dot before the last slash belongs to a folder name. Example: "/tmp/a.b/page" has no
  // extension and gets "jpg".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return u"jpg";
  return path.substr(dot + 1);
}

}  // namespace

void CSaveType::ChooseOutputFolder() {
  const JobOptions& options = m_context.options;
  m_folder = options.saveFolder;
  m_context.outputFolder = m_folder;
  const int error = FolderWriteError(options.saveFolder);
  // A writable save folder is used as it is, with nothing noted.
  if (error == 0) return;
  NoteWriteFailure(options.saveFolder, error);
  // When no later folder of the chain takes files, m_folder stays the save folder even though it
  // failed.
  if (std::u16string fallback = NextWritableFolder(JobFolders(options), options.saveFolder); !fallback.empty())
    m_folder = std::move(fallback);
  m_context.outputFolder = m_folder;
}

std::u16string CSaveType::NextOutputFolder() const {
  // Starts from the current m_folder, which is why each retry reaches a later folder.
  return NextWritableFolder(JobFolders(m_context.options), m_folder);
}

std::u16string CSaveType::OutputName(const std::u16string& extension) {
  // The folder is chosen lazily, on the first output name.
  if (m_folder.empty()) ChooseOutputFolder();
  return GetFileNamer()->MakeOutputFileName(m_context.job, m_context.hld, m_folder, extension, m_context.nameOwner);
}

ReplacingFile::Existing CSaveType::ExistingOutputs() const {
  return m_context.options.overwrite ? ReplacingFile::Existing::kReplace : ReplacingFile::Existing::kKeep;
}

void CSaveType::NoteWriteFailure(const std::u16string& folder, int error) {
  LogLine(LOG_ERROR, "CSaveType, cannot write in %s: %s", Utf8(folder).c_str(),
          error != 0 ? std::strerror(error) : "the file could not be written");
  // Only the first failure is kept for the report; later ones are only logged.
  if (!m_failure) m_failure = WriteFailure{folder, error};
}

std::u16string CSaveType::RescuePage(const std::u16string& page, const std::u16string& folder) {
  const std::u16string target =
      GetFileNamer()->MakeOutputFileName(m_context.job, m_context.hld, folder, ExtensionOf(page), m_context.nameOwner);
  // kKeep never replaces a file at the target. When the name is empty or the move fails, the name
  // is released and the page stays where it was.
  if (!target.empty() && ReplacingFile::MoveAcross(Ansi(page), Ansi(target), ReplacingFile::Existing::kKeep) == 0) {
    LogLine(LOG_WARN, "CSaveType, page kept as %s", Utf8(target).c_str());
    return target;
  }
  GetFileNamer()->ReleaseName(target);
  LogLine(LOG_ERROR, "CSaveType, page cannot go to %s", Utf8(folder).c_str());
  return page;
}

std::vector<std::u16string> CSaveType::RescueFolders() const {
  const JobOptions& options = m_context.options;
  std::vector<std::u16string> folders;
  for (const std::u16string& folder : FolderChain(m_folder, options.fallbackFolder, options.lastResortFolder)) {
    // The folder that failed and any folder that cannot be written are skipped.
    if ((m_failure && SameFolder(folder, m_failure->folder)) || FolderWriteError(folder) != 0) continue;
    folders.push_back(folder);
  }
  return folders;
}

bool CSaveType::RescueUnsavedPages() {
  const std::u16string privateFolder = AnsiToWString(temp_files::PrivateTempFolder());
  const std::vector<std::u16string> folders = RescueFolders();
  bool pagesStay = false;
  for (std::u16string& path : m_vecScanFiles) {
    const bool kept = m_unsavedPages.count(path) != 0 || m_keptPages.count(path) != 0;
    // Only kept pages lying in the private temporary folder move. Pages elsewhere stay put, and
    // nothing moves when that folder's name is empty.
    if (!kept || privateFolder.empty() || !path.starts_with(privateFolder)) continue;
    // A folder that took no page (full as well) gives way to the next.
    for (const std::u16string& folder : folders) {
      path = RescuePage(path, folder);
      // A move that worked is seen by the path no longer lying in the private folder.
      if (!path.starts_with(privateFolder)) break;
    }
    pagesStay = pagesStay || path.starts_with(privateFolder);
  }
  return pagesStay;
}

std::u16string CSaveType::WhereTheFilesAre(bool pagesStay) const {
  const std::u16string privateFolder = AnsiToWString(temp_files::PrivateTempFolder());
  std::vector<std::u16string> folders;
  for (const auto* list : {&m_vecOutFiles, &m_vecScanFiles}) {
    for (const std::u16string& path : *list) {
      const std::size_t slash = path.rfind(u'/');
      // Paths with no slash and paths in the private folder name no folder. The rest are
      // deduplicated with SameFolder.
      if (slash == std::u16string::npos || (!privateFolder.empty() && path.starts_with(privateFolder))) continue;
      const std::u16string folder = WithoutSlash(path.substr(0, slash + 1));
      if (std::none_of(folders.begin(), folders.end(), [&](const auto& f) { return SameFolder(f, folder); }))
        folders.push_back(folder);
    }
  }
  std::u16string text;
  for (const std::u16string& folder : folders) text += u" The files are in \"" + folder + u"\".";
  if (pagesStay) text += u" The pages are kept in \"" + WithoutSlash(privateFolder) + u"\".";
  return text;
}

void CSaveType::ReportWriteFailure() {
  // With no failure of any kind noted, nothing is moved or reported.
  if (!m_failure && !m_ocrFailure && !m_pdfFailure) return;
  // Picks m_folder first when no output was named yet, so that RescueFolders has the start of the
  // chain.
  if (m_folder.empty()) ChooseOutputFolder();
  const bool pagesStay = RescueUnsavedPages();
  std::u16string detail;
  if (m_failure) {
    detail = u"Not saved in \"" + WithoutSlash(m_failure->folder) + u"\"";
    if (m_failure->error != 0) detail += u": " + AnsiToWString(std::strerror(m_failure->error));
    detail += u".";
  }
  // Several failures are joined into one detail text, each separated by a space.
  if (m_ocrFailure) detail += (detail.empty() ? u"" : u" ") + OcrFailureText(*m_ocrFailure, OcrLanguage());
  if (m_pdfFailure) detail += (detail.empty() ? u"" : u" ") + *m_pdfFailure;
  detail += WhereTheFilesAre(pagesStay);
  LogLine(LOG_ERROR, "CSaveType, %s", Utf8(detail).c_str());
  const int code = m_failure ? kOutputFailedStatus : m_ocrFailure ? kOcrFailedStatus : kPdfFailedStatus;
  if (m_context.reportStatus) m_context.reportStatus(code, detail);
}
