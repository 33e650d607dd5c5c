/*
 * Backs the shared window-test helpers: a UI log sink that formats each line and stores it under a
 * mutex for LoggedLines, the recording window's message counting, PNG fixtures and RunUiTest.
 * RunUiTest prepares the environment, builds the application, installs the log sink and slot
 * texts, then runs the Qt test object.
 */
#include "UiTestSupport.h"

#include "widgets/UiEnv.h"

#include <QImage>
#include <QPainter>
#include <cstdarg>
#include <cstdio>

namespace {
std::mutex g_logLock;
std::vector<std::string> g_logLines;

void RecordLog(int level, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf truncates a line past 1023 characters; the level is put in front, so level 2 with
  // "x" is stored as "2 x".
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard lock(g_logLock);
  g_logLines.push_back(std::to_string(level) + " " + line);
}
}  // namespace

int RecordingWindow::Count(unsigned message, LParam lParam) const {
  int n = 0;
  for (const PostedMessage& m : messages) n += (m.message == message && m.lParam == lParam) ? 1 : 0;
  return n;
}

LResult RecordingWindow::OnMessage(unsigned msg, WParam w, LParam l) {
  // Notes whether the message was handled on the application's main thread before passing it to
  // the base handler.
  messages.push_back({msg, w, l, QThread::currentThread() == qApp->thread()});
  return CMsgWindow::OnMessage(msg, w, l);
}

QString MakePng(const QString& folder, const QString& name, QSize size, QColor fill, QColor frame) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(fill);
  if (frame.isValid()) {
    QPainter painter(&image);
    painter.setPen(frame);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  }
  const QString path = folder + "/" + name;
  image.save(path, "PNG");
  return path;
}

QString SlotText(int slot) { return QStringLiteral("slot %1").arg(slot); }

void UseSlotNumberTexts() {
  SetUiTextLookup([](int slot) { return SlotText(slot).toStdU16String(); });
}

std::vector<std::string> LoggedLines() {
  std::lock_guard lock(g_logLock);
  return g_logLines;
}

void ClearLoggedLines() {
  std::lock_guard lock(g_logLock);
  g_logLines.clear();
}

int RunUiTest(QObject& test, int argc, char** argv) {
  QTemporaryDir runtime;
  // The environment is set before QApplication is built, since the platform plugin is chosen then;
  // a QT_QPA_PLATFORM that is already set is kept.
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  SetUiLog(RecordLog);
  UseSlotNumberTexts();
  return QTest::qExec(&test, argc, argv);
}
