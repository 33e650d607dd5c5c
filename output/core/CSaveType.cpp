/*
 * Runs the output step of one job. Save converts the page files by format, retrying pages a full
 * folder refused in the next folder of the chain. It then reports any write, OCR or PDF failure
 * and queues leftovers while a cancel is pending. Last it hands the files to the e-mail, print or
 * application destination. While a deferred cancel is pending, outputs are queued for the answer
 * instead of being opened, and nothing goes to a destination until the answer keeps the job.
 */
#include "CSaveType.h"

#include <cstdio>

#include "output/core/PageManifest.h"
#include "output/core/PeerCalls.h"
#include "platform/core/ProgramLog.h"
#include "TextConvert.h"

namespace {

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

constexpr int kMailFailedStatus = 236;
constexpr int kNoApplicationStatus = 238;

}  // namespace

void CSaveType::Save() {
  // An empty job converts, reports and sends nothing.
  if (m_vecScanFiles.empty()) return;
  ConvertByFileFormat();
  // The failure report comes after every retry, so it sees the pages' final places and only the
  // failures that remain.
  ReportWriteFailure();
  QueueLeftoversWhileCancelPending();
  // Nothing leaves the machine before the keep-or-discard answer, nor after a discard.
  if (CancelPending() && m_context.answerCancel && !m_context.answerCancel()) return;
  switch (m_context.options.destination) {
    case kDestEmail: {
      const PeerCall call;
      if (SendToEmail() == 0) ReportDestinationFailure(kMailFailedStatus, u"The e-mail was not sent.");
      break;
    }
    case kDestPrint: {
      const PeerCall call;
      Print();
      break;
    }
    case kDestApplication: OpenWithApplication(); break;
    default: break;
  }
}

void CSaveType::ConvertByFileFormat() {
  if (m_vecScanFiles.empty()) return;
  RunSaver();
  // A folder that fills up while an output is written: the output is made again, in its own
  // format, in the next folder that takes files.
  for (std::u16string next = NextOutputFolder(); !m_unsavedPages.empty() && !next.empty(); next = NextOutputFolder())
    RetryUnsavedPagesIn(next);
  DropPageNotes();
}

void CSaveType::RunSaver() {
  const OutputFormat format = m_context.options.format;
  switch (format) {
    case OutputFormat::kPdf:
    case OutputFormat::kMultiPdf:
      // Without OCR text both PDF formats go to SavePDF, told by a flag whether to make one
      // document.
      if (!m_context.options.ocrText) {
        SavePDF(format == OutputFormat::kMultiPdf);
      } else if (format == OutputFormat::kMultiPdf) {
        SaveMultiPageSearchablePDF();
      } else {
        SaveSearchablePDF();
      }
      break;
    case OutputFormat::kJpg: SaveJPEG(); break;
    case OutputFormat::kTiff: SaveTIFF(); break;
    case OutputFormat::kMultiTiff: SaveMultiPageTIFF(); break;
    case OutputFormat::kXlsx: SaveXLSX(); break;
    case OutputFormat::kRtf: SaveRTF(); break;
    case OutputFormat::kTxt: SaveTXT(); break;
    case OutputFormat::kBmp:
    case OutputFormat::kPng:
      // The page files are the outputs.
      for (const std::u16string& page : m_vecScanFiles) OpenUnlessCancelPending(page);
      break;
  }
}

void CSaveType::RetryUnsavedPagesIn(const std::u16string& folder) {
  std::vector<std::u16string> done;
  std::vector<std::u16string> pages;
  // Partitions the pages while keeping their order within each group. Example: pages A, B, C with
  // B unsaved give done = [A, C] and pages = [B].
  for (std::u16string& path : m_vecScanFiles) (m_unsavedPages.count(path) != 0 ? pages : done).push_back(std::move(path));
  LogLine(LOG_WARN, "CSaveType, %d pages tried again in %s", static_cast<int>(pages.size()), Utf8(folder).c_str());
  // Cleared before the rerun, so that afterwards it holds only the pages the new folder refused,
  // for the next loop turn.
  m_unsavedPages.clear();
  m_folder = folder;
  m_context.outputFolder = folder;
  m_vecScanFiles = std::move(pages);
  RunSaver();
  // After the rerun m_vecScanFiles holds what this run left (its outputs and kept pages). These
  // follow what the first run left.
  done.insert(done.end(), m_vecScanFiles.begin(), m_vecScanFiles.end());
  m_vecScanFiles = std::move(done);
}

int CSaveType::SendToEmail() {
  std::u16string joined;
  for (const std::u16string& path : m_vecScanFiles) {
    // ";" separates the attachments: a path holding one would be torn apart.
    if (path.find(u';') != std::u16string::npos) {
      LogLine(LOG_ERROR, "CSaveType::SendToEmail, not attached (its path holds ';'): %s", Utf8(path).c_str());
      continue;
    }
    if (!joined.empty()) joined += u';';
    joined += path;
  }
  // The mail call is made even when every path was left out and the list is empty.
  return m_context.hld.SendEmail(u"", joined.c_str()) == 0 ? 1 : 0;
}

int CSaveType::OpenWithApplication() {
  const std::vector<std::u16string>& paths = m_vecOutFiles.empty() ? m_vecScanFiles : m_vecOutFiles;
  const std::u16string& application = m_context.options.application;
  // The missing application is reported with status 238; the return is 0 either way.
  if (application.empty()) {
    ReportDestinationFailure(kNoApplicationStatus, u"No application is set.");
    return 0;
  }
  m_context.shell.StartProgram(application, paths);
  return 0;
}

bool CSaveType::DeleteSourceFiles() {
  for (const std::u16string& path : m_vecOutFiles.empty() ? m_vecScanFiles : m_vecOutFiles)
    std::remove(WStringToAnsi(path).c_str());
  m_vecOutFiles.clear();
  m_vecScanFiles.clear();
  return true;
}

void CSaveType::ReportDestinationFailure(int code, const std::u16string& what) {
  // Passes false, so the private temporary folder is never named in a destination failure.
  const std::u16string detail = what + WhereTheFilesAre(false);
  LogLine(LOG_ERROR, "CSaveType, %s", Utf8(detail).c_str());
  if (m_context.reportStatus) m_context.reportStatus(code, detail);
}

// False whenever the context has no deferred object.
bool CSaveType::CancelPending() const { return m_context.deferred != nullptr && m_context.deferred->CancelPending(); }

void CSaveType::OpenUnlessCancelPending(const std::u16string& path) {
  // Every path is recorded in the context's outputs, whether it is then opened, queued or neither.
  m_context.outputs.push_back(path);
  if (CancelPending()) {
    m_context.deferred->Add(path);
  } else if (m_context.options.openImage) {
    m_context.shell.OpenFile(path);
  }
}

// A discard answer deletes every file the job left, not only the outputs it would open.
void CSaveType::QueueLeftoversWhileCancelPending() {
  if (!CancelPending()) return;
  // Outputs are queued first, then pages.
  for (const std::vector<std::u16string>* files : {&m_vecOutFiles, &m_vecScanFiles})
    for (const std::u16string& path : *files) m_context.deferred->AddLeftover(path);
}

void CSaveType::NotePages(const std::u16string& output, std::size_t first, std::size_t end) {
  // Precondition: first <= end <= m_vecScanFiles.size().
  const std::vector<std::u16string> pages(m_vecScanFiles.begin() + static_cast<long>(first),
                                          m_vecScanFiles.begin() + static_cast<long>(end));
  // An empty note means no note file needs dropping later.
  if (std::string note = NotePagesOfOutput(output, pages); !note.empty()) m_pageNotes.push_back(std::move(note));
}

void CSaveType::DropPageNotes() {
  // Each note is a file name, deleted once the conversion is over.
  for (const std::string& note : m_pageNotes) std::remove(note.c_str());
  m_pageNotes.clear();
}

void CSaveType::FinishConversion(const std::vector<std::u16string>& outputs, const std::vector<bool>& pageInOutput,
                                 const char* saver) {
  // The new list holds the outputs first, then every page that is in none of them.
  std::vector<std::u16string> handedOn = outputs;
  for (std::size_t i = 0; i < m_vecScanFiles.size(); ++i) {
    // pageInOutput needs one entry per page of m_vecScanFiles.
    if (pageInOutput[i]) {
      std::remove(WStringToAnsi(m_vecScanFiles[i]).c_str());
    } else {
      LogLine(LOG_WARN, "CSaveType::%s, page kept, it is in no output: %s", saver, Utf8(m_vecScanFiles[i]).c_str());
      handedOn.push_back(m_vecScanFiles[i]);
    }
  }
  m_vecScanFiles = std::move(handedOn);
}
