// The printers of CUPS for the windows and the print step: the list of destinations (local
// queues and network printers, in CUPS's order), a printer's own record with its options, the
// user's default options of a printer, and the papers (media) a printer offers.
//
// Threads: one helper on one thread (libcups keeps its connection per thread); two helpers share
// nothing. Errors: a failed enumeration is shown with CUPS's own text and code; every other
// failure is a result.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <cups/cups.h>

class QComboBox;

// A printer's record, handed out by GetPrinterInfo and freed with CPrinterHelper::FreePrinterInfo.
// The options stand for the printer's device mode: the printer's own with the user's defaults
// on top; SetPrinterDevMode makes them the user's defaults.
struct PrinterInfo {
  std::u16string name;
  std::string deviceUri;
  int numOptions = 0;
  cups_option_t* options = nullptr;
};

class CPrinterHelper {
 public:
  using Log = std::function<void(int level, const std::string& line)>;
  using ErrorBox = std::function<void(const QString& text, const QString& caption)>;

  // Errors go to showError, or to a message box without owner when none is given.
  explicit CPrinterHelper(Log log = {}, ErrorBox showError = {});
  ~CPrinterHelper();
  CPrinterHelper(const CPrinterHelper&) = delete;
  CPrinterHelper& operator=(const CPrinterHelper&) = delete;

  // Appends the destinations' names to the list (it is not emptied); 1, or -1 with the error shown.
  int EnumPrinters2();
  // Empties the combo and the list, enumerates, and adds the names from the last to the first,
  // leaving no item selected; the number of names (0 without a combo).
  int FillPrinterCombo(QComboBox* combo);
  std::u16string GetFirstPrinterName();

  // Null when the printer cannot be opened.
  PrinterInfo* GetPrinterInfo(const std::u16string& name);
  static void FreePrinterInfo(PrinterInfo* info);
  // Null when CUPS knows no such printer; closed with ClosePrinter.
  cups_dest_t* OpenPrinterByName(const std::u16string& name);
  static void ClosePrinter(cups_dest_t* printer);
  // 1 when the record's options became the user's defaults of its printer, else 0.
  int SetPrinterDevMode(const PrinterInfo* info);

  // Paper list operations. Sizes come from CUPS in hundredths of a millimetre; millimetres are
  // whole, dots are millimetres times m_dDotsPerMM cut toward zero.
  int GetPaperNames(const std::u16string& printer, std::vector<std::u16string>& names);
  int FillPaperList(std::vector<std::u16string>& names, QComboBox* combo);
  void SetPrinterAndFillPapers(const std::u16string& printer, QComboBox* combo);
  int FillPaperCombo(const std::u16string& printer, QComboBox* combo);
  // (width, height), swapped when the printer's options ask for landscape; (0, 0) outside the list.
  std::pair<int, int> GetPaperSizeDots(int index) const;
  std::pair<int, int> GetPaperSizeMM(int index) const;
  // The name of the printer's paper whose CUPS media name is mediaId; empty when there is none.
  std::u16string GetPaperNameById(const std::u16string& printer, const std::string& mediaId);
  bool GetCurrentPaperName(const std::u16string& printer, std::u16string& name);
  int SelectFirstPrinter();
  // The printable area of the printer's current paper in pixels at its resolution, and in mm.
  std::pair<int, int> GetPrinterPixelSize(const std::u16string& printer);
  std::pair<int, int> GetPrinterPhysicalSize(const std::u16string& printer);
  // Makes the printer's first paper its user default; 1 when that was stored.
  int SetPaper(const std::u16string& printer);
  std::u16string GetPaperName() const { return m_strPaperName; }
  std::u16string GetPrinterName() const { return m_strPrinterName; }

  void ShowSystemError(int code, const std::string& text, const QString& caption) const;

 private:
  void LogLine(int level, const std::string& line) const;
  void ShowInvalidPrinter() const;
  std::pair<int, int> Oriented(std::pair<int, int> size) const;

  std::vector<std::u16string> m_arrPaperNames;
  std::vector<std::u16string> m_arrPrinterNames;
  double m_dDotsPerMM = 11.811448;
  std::u16string m_strPaperName;
  std::u16string m_strPrinterName;
  std::vector<std::pair<int, int>> m_paperDots;
  std::vector<std::pair<int, int>> m_paperMM;
  bool m_landscape = false;
  Log m_log;
  ErrorBox m_showError;
};
