// The printing of a job's files on one printer, as the output step's Print destination does it:
// one CUPS job titled "Orbelin" per call, one sheet per page image at its scanned size, centred
// (every page of a multi-page TIFF), and the pages of PDF outputs as they stand. After CUPS took
// the whole job, the session may be asked whether to delete the printed files.
//
// Threads: runs on the calling thread (the thread that finishes the scan job), the question
// included. Errors: a job that fails is cancelled, nothing is deleted, and the result carries
// status 206 for the caller to report; every failure is logged with CUPS's own error.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The status code of a print job that failed.
inline constexpr int kPrintFailedStatus = 206;
// The document name of every print job.
inline constexpr const char* kPrintDocumentName = "Orbelin";

class PrintPromptPort {
 public:
  virtual ~PrintPromptPort() = default;
  // Whether to delete the printed files: 1 (OK) deletes them, 2 (Cancel) keeps them.
  virtual int AskDeleteAfterPrint() = 0;
};

struct PrintSession {
  PrintPromptPort* prompt = nullptr;  // none: the question is not asked
  std::function<void(int level, const std::string& line)> log;
};

struct PrintRequest {
  std::vector<std::string> files;  // narrow paths, in print order
  std::string printer;
  int scanResolution = 0;  // dots per inch of the page images; 0 prints each to fit the sheet
  bool deleteAfterPrint = false;
};

struct PrintResult {
  int status = 0;  // 0, or kPrintFailedStatus
  int jobId = 0;
  int sheets = 0;
  std::vector<std::string> printed;  // the files whose every page went to the printer
  bool asked = false;                // the delete question was answered
  bool deleted = false;              // ... with OK: the printed files are gone
};

// An empty printer name prints nothing (no printer is installed).
PrintResult PrintPages(const PrintRequest& request, PrintSession& session);

// The first destination that CUPS lists, empty when there is none or CUPS cannot be asked.
std::string FirstPrinterName();
