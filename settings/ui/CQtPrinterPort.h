// The printers through Qt Print Support (CUPS): listed with QPrinterInfo; a printer's user
// defaults set with lpoptions, started with an argument list and never through a shell.
#pragma once

#include "CPrinterPort.h"

class CQtPrinterPort : public CPrinterPort {
 public:
  int FillPrinterCombo(QComboBox& combo) override;
  std::u16string GetFirstPrinterName() override;
  bool SetPrinterDevMode(const std::u16string& printer, const PrinterOptions& options) override;
};

// The program's printer port, for the settings window's destination page.
CPrinterPort& ProgramPrinters();
