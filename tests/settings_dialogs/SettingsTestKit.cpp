/*
 * Helpers shared by the settings-dialog tests. StatusRecorder installs itself as the status
 * reporter for its lifetime. AnswerNextFileDialog answers a modal file dialog from a polling
 * timer, because the caller is blocked inside the dialog. The file helpers read and write whole
 * files, and ListFileText builds the expected XML of a list file.
 */
#include "SettingsTestKit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "StatusReport.h"

StatusRecorder::StatusRecorder() {
  // The lambda captures this, so the destructor must clear the reporter before the recorder goes
  // away.
  SetStatusReporter([this](QWidget*, int nCode) { codes.push_back(nCode); });
}

StatusRecorder::~StatusRecorder() { SetStatusReporter(nullptr); }

void AnswerNextFileDialog(const QString& path) {
  // Polls every 10 ms until a visible QFileDialog is the active modal widget; the timer then stops
  // and deletes itself, so it answers just one dialog.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    // Answered as the dialog's own OK does, without its asynchronous file model in between.
    emit dialog->fileSelected(QFileInfo(path).absoluteFilePath());
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
  });
  poll->start(10);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A missing or unreadable file gives an empty array.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

QByteArray ListFileText(const QStringList& entries) {
  QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
  // An empty list is written as a single self-closing <List />, and an empty entry as <Item />.
  if (entries.isEmpty()) return text + "<List />\n";
  text += "<List>\n";
  for (const QString& entry : entries) {
    text += entry.isEmpty() ? QByteArray("    <Item />\n") : "    <Item>" + entry.toUtf8() + "</Item>\n";
  }
  return text + "</List>\n";
}
