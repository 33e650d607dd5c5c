// Shared pieces of the settings dialogs' tests: status codes recorded instead of shown, the
// next file dialog answered as a user would, and files read back whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Records every status code the dialogs report while it lives.
class StatusRecorder {
 public:
  StatusRecorder();
  ~StatusRecorder();
  std::vector<int> codes;
};

// Answers the next file dialog that opens: chooses `path` and accepts, or cancels when `path`
// is empty. Returns at once; the answer comes from the event loop while the dialog runs.
void AnswerNextFileDialog(const QString& path);

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

// The list file text that holds these entries, as the string-list writer lays it out.
QByteArray ListFileText(const QStringList& entries);

// Waits are generous: a sanitizer build under a full parallel test run is slow.
inline constexpr int kWaitMs = 30000;
