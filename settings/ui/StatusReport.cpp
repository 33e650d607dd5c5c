/*
 * Sends settings status codes either to a reporter that can be replaced or to the default path.
 * The default runs the code's own handling and then shows the matching entries of the status
 * message table.
 */
#include "StatusReport.h"

#include <QString>

#include "CCfgObject.h"
#include "HandleStatusCode.h"
#include "MessageBox.h"

namespace {

void ShowStatusMessages(QWidget* owner, int nCode) {
  HandleStatusCode(nCode);
  ErrorInfo table[ERRORINFO_COUNT];
  CCfgObject::GetInstance()->CopyErrorInfo(table);
  // Each entry that has this code, its show flag set and a message gets its own box, so duplicate
  // entries show several boxes.
  for (const ErrorInfo& entry : table) {
    if (entry.nErrorCode != nCode || entry.bShow == 0 || entry.szMessage == nullptr) continue;
    ShowMessageBox(owner, QString::fromUtf16(entry.szMessage), QStringLiteral("Quillon"), MB_OK | MB_ICONWARNING);
  }
}

StatusReporter& Reporter() {
  static StatusReporter reporter;
  return reporter;
}

}  // namespace

void SetStatusReporter(StatusReporter reporter) { Reporter() = std::move(reporter); }

void ReportStatus(QWidget* owner, int nCode) {
  if (Reporter()) {
    Reporter()(owner, nCode);
    return;
  }
  ShowStatusMessages(owner, nCode);
}
