/*
 * Implements the printer port with Qt Print Support. QPrinterInfo supplies the printer list, and a
 * printer's user defaults are written by running lpoptions with one -o argument per option.
 * ProgramPrinters hands out one shared instance.
 */
#include "CQtPrinterPort.h"

#include <QComboBox>
#include <QPrinterInfo>
#include <QProcess>

int CQtPrinterPort::FillPrinterCombo(QComboBox& combo) {
  combo.clear();
  const QStringList names = QPrinterInfo::availablePrinterNames();
  // Walking backwards makes the last enumerated printer item 0.
  for (auto name = names.crbegin(); name != names.crend(); ++name) combo.addItem(*name);
  combo.setCurrentIndex(-1);
  return static_cast<int>(names.size());
}

std::u16string CQtPrinterPort::GetFirstPrinterName() {
  const QStringList names = QPrinterInfo::availablePrinterNames();
  return names.isEmpty() ? std::u16string() : names.first().toStdU16String();
}

bool CQtPrinterPort::SetPrinterDevMode(const std::u16string& printer, const PrinterOptions& options) {
  if (printer.empty() || options.empty()) return false;
  QStringList arguments{QStringLiteral("-p"), QString::fromStdU16String(printer)};
  // The map is ordered, so the -o arguments follow the option names alphabetically.
  for (const auto& [name, value] : options) {
    arguments << QStringLiteral("-o") << QString::fromStdString(name + "=" + value);
  }
  QProcess lpoptions;
  lpoptions.start(QStringLiteral("lpoptions"), arguments);
  // True only when lpoptions ended by itself within ten seconds with code 0; a timeout, a crash or
  // a failed start gives false.
  return lpoptions.waitForFinished(10000) && lpoptions.exitStatus() == QProcess::NormalExit &&
         lpoptions.exitCode() == 0;
}

CPrinterPort& ProgramPrinters() {
  static CQtPrinterPort printers;
  return printers;
}
