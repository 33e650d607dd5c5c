// Status codes that the settings dialogs report while the user edits (a refused entry, a
// folder or program that cannot be added). The status code's own reaction runs, and the
// message of each enabled entry of the status message table is shown over the dialog, since
// the reaction itself shows nothing for these codes and the user would not learn why an entry
// came back or nothing was added.
//
// Threads: UI thread only.
#pragma once

#include <functional>

class QWidget;

// Status codes of the settings dialogs.
enum SettingsStatusCode : int {
  STATUS_ENTRY_LISTED = 225,  // an application or folder that is listed already
  STATUS_FIXED_FOLDER = 226,  // one of the two fixed folders
  STATUS_BAD_SEQUENCE = 228,  // a serial number that is not 0 to 999999
  STATUS_NOT_A_PROGRAM = 233, // a chosen file that is not a program that may be run
  STATUS_NOT_AN_INTEGER = 250, // a margin of the edge dialog that is not a whole number
};

using StatusReporter = std::function<void(QWidget* owner, int nCode)>;

// Replaces the reporter (tests record the codes); a null reporter restores the default.
void SetStatusReporter(StatusReporter reporter);
void ReportStatus(QWidget* owner, int nCode);
