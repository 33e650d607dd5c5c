/*
 * Carries out one print request. Printing::Run opens the destination, derives the sheet from its
 * default media and probes every file. It then either sends a lone readable PDF byte for byte, or
 * builds a PrintDocument from all the files and streams it into a held CupsJob. Any failure
 * returns the failed status with an empty printed list, and leaving Run destroys the CupsJob,
 * which cancels any created job. Only after Finish succeeds is the session's prompt asked about
 * deleting the printed files.
 */
#include "PagePrinter.h"

#include <cstdio>
#include <exception>
#include <memory>

#include <qpdf/QPDF.hh>

#include "CupsDestination.h"
#include "CupsJob.h"
#include "Fenrowe.h"
#include "PrintDocument.h"

namespace {

// A point is 1/72 inch and an inch is 2540 hundredths of a millimetre; A4's width of 21000 becomes
// 21000 × 72 / 2540 ≈ 595.3 points.
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

class Printing {
 public:
  // The object holds only references; PrintPages runs it at once, while the request and session
  // are still alive.
  Printing(const PrintRequest& request, PrintSession& session) : m_request(request), m_session(session) {}
  PrintResult Run();

 private:
  void Log(int level, const std::string& line) const {
    if (m_session.log) m_session.log(level, line);
  }
  void LogCups(const std::string& what) const {
    const CupsError error = LastCupsError();
    Log(LOG_ERROR, "PrintImages, " + what + " on " + m_request.printer + ": " + error.text + " (" +
                       std::to_string(error.code) + ")");
  }
  // Clearing printed means no file of a failed job is reported as printed, so none can be deleted.
  PrintResult Fail(const std::string& what) {
    LogCups(what);
    m_result.status = kPrintFailedStatus;
    m_result.printed.clear();
    return m_result;
  }
  bool SheetOf(CupsDestination& destination, PrintSheet& sheet);
  bool SendAsItIs(CupsJob& job, const std::string& path);
  void AskAndDelete();

  const PrintRequest& m_request;
  PrintSession& m_session;
  PrintResult m_result;
};

// A single PDF output goes to the printer byte for byte; it is read through first, so that a
// broken file gives a white sheet like any unreadable page instead of a failed job.
bool IsSinglePdf(const std::vector<PrintFile>& files) {
  // A PDF that qpdf cannot parse, or that has no pages, takes the PrintDocument path instead and
  // gets a white sheet there.
  if (files.size() != 1 || files[0].kind != PrintFile::Kind::Pdf) return false;
  try {
    QPDF pdf;
    pdf.processFile(files[0].path.c_str());
    return !pdf.getAllPages().empty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

PrintResult Printing::Run() {
  // With no printer the result keeps status 0 and lists nothing as printed.
  if (m_request.printer.empty()) return m_result;
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(m_request.printer);
  if (!destination) return Fail("no such printer");
  PrintSheet sheet;
  if (!SheetOf(*destination, sheet)) return Fail("no paper size");

  std::vector<PrintFile> files;
  for (const std::string& path : m_request.files) files.push_back(ProbePrintFile(path));
  CupsJob job(*destination);
  // On this path sheets stays 0, since no document is laid out.
  if (IsSinglePdf(files)) {
    if (!job.Start(kPrintDocumentName, CUPS_FORMAT_PDF)) return Fail("job refused");
    if (!SendAsItIs(job, files[0].path)) return Fail("job broke off");
    m_result.printed.push_back(files[0].path);
  } else {
    // Files that cannot be read still add white sheets, but they are left out of printed and so
    // are never deleted.
    PrintDocument document(sheet, destination->Resolution(), m_request.scanResolution, m_session.log);
    for (const PrintFile& file : files)
      if (document.Add(file)) m_result.printed.push_back(file.path);
    m_result.sheets = document.Sheets();
    // The job starts only after every file is laid out, so sheets is filled in even when the
    // printer refuses the job.
    if (!job.Start(kPrintDocumentName, CUPS_FORMAT_PDF)) return Fail("job refused");
    try {
      CupsJobSink sink(job);
      document.Write(sink);
    } catch (const std::exception& error) {
      Log(LOG_ERROR, std::string("PrintImages, the document broke off: ") + error.what());
      return Fail("job broke off");
    }
  }
  // The id is recorded before Finish, so a failed result still carries it.
  m_result.jobId = job.Id();
  if (!job.Finish()) return Fail("job not accepted");
  Log(LOG_DEBUG, "PrintImages, job " + std::to_string(m_result.jobId) + " on " + m_request.printer + ", " +
                     std::to_string(m_result.printed.size()) + " of " + std::to_string(files.size()) + " files");
  AskAndDelete();
  return m_result;
}

bool Printing::SheetOf(CupsDestination& destination, PrintSheet& sheet) {
  cups_size_t media{};
  // A zero or negative size would give a sheet with no area, so it counts as no paper size.
  if (!destination.DefaultMedia(media) || media.width <= 0 || media.length <= 0) return false;
  sheet.width = media.width * kPointsPerHundredthMm;
  sheet.height = media.length * kPointsPerHundredthMm;
  sheet.left = media.left * kPointsPerHundredthMm;
  sheet.bottom = media.bottom * kPointsPerHundredthMm;
  // right and top are edge coordinates measured from the origin, not margin widths. For an A4
  // sheet with 423-hundredth margins, right = 595.3 − 12.0 = 583.3.
  sheet.right = sheet.width - media.right * kPointsPerHundredthMm;
  sheet.top = sheet.height - media.top * kPointsPerHundredthMm;
  return true;
}

bool Printing::SendAsItIs(CupsJob& job, const std::string& path) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  // The file is streamed in 64 KiB chunks, so memory does not grow with its size.
  char buffer[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    if (!job.Write(buffer, got)) return false;
  // The loop also ends on a read error; ferror tells that apart from end of file.
  return std::ferror(file.get()) == 0;
}

void Printing::AskAndDelete() {
  // Without a prompt, asked stays false and nothing is deleted.
  if (!m_request.deleteAfterPrint || m_session.prompt == nullptr) return;
  const int answer = m_session.prompt->AskDeleteAfterPrint();
  m_result.asked = true;
  // Any answer other than 1 keeps the files.
  if (answer != 1) return;
  for (const std::string& path : m_result.printed)
    if (std::remove(path.c_str()) != 0) Log(LOG_WARN, "PrintImages, printed file not deleted: " + path);
  m_result.deleted = true;
}

PrintResult PrintPages(const PrintRequest& request, PrintSession& session) { return Printing(request, session).Run(); }

std::string FirstPrinterName() {
  std::vector<std::string> names;
  return ListCupsDestinations(names) && !names.empty() ? names.front() : std::string();
}
