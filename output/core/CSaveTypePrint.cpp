// The Print destination of CSaveType: the printing itself is the print library's.
#include <algorithm>
#include <memory>

#include "CSaveType.h"
#include "TextConvert.h"
#include "output/print/core/PagePrinter.h"
#include "platform/core/ProgramLog.h"

namespace {

class DeleteQuestion : public PrintPromptPort {
 public:
  explicit DeleteQuestion(const std::function<int()>& ask) : m_ask(ask) {}
  int AskDeleteAfterPrint() override { return m_ask(); }

 private:
  const std::function<int()>& m_ask;
};

}  // namespace

int CSaveType::Print() { return PrintImages(); }

int CSaveType::PrintImages() {
  ButtonCfg& job = m_context.job;
  if (job.szPrinterName[0] == u'\0') {
    // The job is the caller's copy, stored back into the shared record under its lock.
    const std::u16string first = Utf8ToWString(FirstPrinterName().c_str()).substr(0, kCfgTextChars - 1);
    std::copy(first.begin(), first.end(), job.szPrinterName);
    job.szPrinterName[first.size()] = u'\0';
  }
  if (job.szPrinterName[0] == u'\0') {
    ReportDestinationFailure(kPrintFailedStatus, u"Nothing was printed: no printer was found (CUPS cannot be reached "
                                                 u"or has no printer).");
    return 0;
  }

  PrintRequest request;
  for (const std::u16string& path : m_vecScanFiles) request.files.push_back(WStringToAnsi(path));
  request.printer = WideToUtf8(job.szPrinterName);
  // The pages carry the resolution they were scanned at, which the model may have limited.
  request.scanResolution = m_context.options.resolution;
  request.deleteAfterPrint = job.bDeleteBackupImage != 0;
  std::unique_ptr<DeleteQuestion> question;
  if (m_context.askDeleteAfterPrint) question = std::make_unique<DeleteQuestion>(m_context.askDeleteAfterPrint);
  PrintSession session{question.get(), [](int level, const std::string& line) { LogLine(level, "%s", line.c_str()); }};
  const PrintResult result = PrintPages(request, session);
  if (result.status != 0) {
    ReportDestinationFailure(result.status, u"Printing on \"" + std::u16string(job.szPrinterName) + u"\" failed.");
  } else if (result.asked) {
    m_vecOutFiles.clear();
    m_vecScanFiles.clear();
  }
  return 0;
}
