// What the destination page needs of the printers: the list for its combo, the first printer,
// and the user's defaults of a printer. The program's printer helper stands behind it (until
// then CQtPrinterPort); tests put their own in place.
//
// Threads: UI thread only.
#pragma once

#include <map>
#include <string>

class QComboBox;

// Options by their CUPS names ("media", "sides", "print-color-mode", "orientation-requested",
// "copies") with their values.
using PrinterOptions = std::map<std::string, std::string>;

class CPrinterPort {
 public:
  virtual ~CPrinterPort() = default;
  // Empties the combo and lists the printers, the last enumerated first, with no selection;
  // the number of printers.
  virtual int FillPrinterCombo(QComboBox& combo) = 0;
  // The first enumerated printer, "" when there is none.
  virtual std::u16string GetFirstPrinterName() = 0;
  // The options become the user's defaults for the printer; true when they were applied.
  virtual bool SetPrinterDevMode(const std::u16string& printer, const PrinterOptions& options) = 0;
};
