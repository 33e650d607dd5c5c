/*
 * Runs Qt's print dialog on a named printer and, only when it is accepted, turns the configured
 * QPrinter into CUPS option strings.
 */
#include "PrinterOptionsDialog.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

bool RunPrinterOptionsDialog(QWidget* owner, const QString& printer, PrinterOptions& accepted) {
  QPrinter target;
  target.setPrinterName(printer);
  QPrintDialog dialog(&target, owner);
  // Only device settings are offered; file output, the selection and page ranges are hidden.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  accepted = PrinterOptionsFrom(target);
  return true;
}

PrinterOptions PrinterOptionsFrom(const QPrinter& printer) {
  PrinterOptions options;
  // At least one copy is always reported.
  options["copies"] = std::to_string(std::max(1, printer.copyCount()));
  switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: options["sides"] = "two-sided-long-edge"; break;
    case QPrinter::DuplexShortSide: options["sides"] = "two-sided-short-edge"; break;
    case QPrinter::DuplexNone: options["sides"] = "one-sided"; break;
    // Any other duplex mode leaves "sides" out, so the printer's own default applies.
    default: break;
  }
  options["print-color-mode"] = printer.colorMode() == QPrinter::Color ? "color" : "monochrome";
  // These are the IPP orientation-requested values, 4 for landscape and 3 for portrait.
  options["orientation-requested"] = printer.pageLayout().orientation() == QPageLayout::Landscape ? "4" : "3";
  const QString media = printer.pageLayout().pageSize().key();
  // A page size without a key leaves "media" out instead of sending an empty name.
  if (!media.isEmpty()) options["media"] = media.toStdString();
  return options;
}
