// The dialog of a printer's options: Qt's print dialog on that printer. Only what the user
// accepted there is handed back.
//
// Threads: UI thread only.
#pragma once

#include <QString>
#include <map>
#include <string>

class QPrinter;
class QWidget;

// Options by their CUPS names ("media", "sides", "print-color-mode", "orientation-requested",
// "copies") with their values.
using PrinterOptions = std::map<std::string, std::string>;

// Shows the dialog modally over owner; true with the accepted options, false when it was
// cancelled (the options are then left alone).
bool RunPrinterOptionsDialog(QWidget* owner, const QString& printer, PrinterOptions& accepted);
// The CUPS options that a printer set up by the print dialog stands for.
PrinterOptions PrinterOptionsFrom(const QPrinter& printer);
