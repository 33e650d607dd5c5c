/*
 * Mirrors the dialogs of a headless run on standard output and lets a typed number press one of
 * their buttons. AskOnConsole prints and logs each question. A question with a single choice is
 * answered at once; any other is queued in g_questions, and a notifier on standard input is
 * enabled. ReadTerminal collects bytes into complete lines, and TakeLine gives each line to the
 * newest question still visible.
 */
#include "ConsoleQuestions.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// A question still waiting. The QPointer turns null when its dialog is destroyed, so NewestOpen
// can drop the entry.
struct OpenQuestion {
  QPointer<QDialog> window;
  std::vector<ConsoleChoice> choices;
};

// All of it is touched on the UI thread only.
std::vector<OpenQuestion> g_questions;
bool g_on = false;
LogCallback g_log = nullptr;
QSocketNotifier* g_terminal = nullptr;
std::string g_typed;

void Print(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

void Log(const QString& text) {
  if (g_log != nullptr) g_log(LOG_INFO, "%s", text.toUtf8().constData());
}

QString OneLine(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.simplified();
}

// CRLF is turned into LF first, so no carriage return is left; each line then gets two leading
// spaces and its own newline.
QString Indented(const QString& text) {
  QString lines;
  for (const QString& line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n'))
    lines += QStringLiteral("  %1\n").arg(line);
  return lines;
}

bool TerminalInput() { return ::isatty(STDIN_FILENO) == 1; }

// Reading the controlling terminal from a background process group would stop the program.
bool InForeground() {
  const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == ::getpgrp();
}

OpenQuestion* NewestOpen() {
  // Prunes questions whose windows were destroyed or hidden, so the last entry left is the newest
  // question still on screen.
  std::erase_if(g_questions, [](const OpenQuestion& q) { return q.window.isNull() || !q.window->isVisible(); });
  return g_questions.empty() ? nullptr : &g_questions.back();
}

void TakeLine(const QString& line) {
  const QString typed = line.trimmed();
  if (typed.isEmpty()) return;
  OpenQuestion* question = NewestOpen();
  if (question == nullptr) {
    Print(QStringLiteral("No question is open.\n"));
    return;
  }
  bool number = false;
  const int n = typed.toInt(&number);
  // Only 1 up to the number of choices is accepted; with two choices, "0", "3" or "yes" print the
  // hint and leave the question open.
  if (!number || n < 1 || n > static_cast<int>(question->choices.size())) {
    Print(QStringLiteral("Type a number from 1 to %1 and press Enter.\n").arg(question->choices.size()));
    return;
  }
  // Copied, so choose() runs from a local value even if g_questions changes meanwhile.
  const ConsoleChoice choice = question->choices[static_cast<std::size_t>(n - 1)];
  Log(QStringLiteral("question answered on the terminal: %1 %2").arg(n).arg(choice.label));
  choice.choose();
}

void ReadTerminal() {
  if (!InForeground()) {
    g_terminal->setEnabled(false);  // enabled again by the next question
    return;
  }
  int available = 0;
  // FIONREAD gives the number of bytes waiting; if it fails or reports none, one byte is read so
  // the readiness is still consumed.
  if (::ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available < 1) available = 1;
  std::string bytes(static_cast<std::size_t>(available), '\0');
  const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
  if (got <= 0) {
    g_terminal->setEnabled(false);  // the terminal has closed
    return;
  }
  g_typed.append(bytes.data(), static_cast<std::size_t>(got));
  // Only complete lines are taken. A partial line stays in g_typed until a later read brings its
  // newline; a trailing '\r' goes in TakeLine's trim.
  for (std::size_t end = g_typed.find('\n'); end != std::string::npos; end = g_typed.find('\n')) {
    const std::string line = g_typed.substr(0, end);
    g_typed.erase(0, end + 1);
    TakeLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
  }
}

void ListenToTerminal() {
  if (!TerminalInput()) return;
  if (g_terminal == nullptr) {
    // Created once and parented to the application. Later questions only enable it again, which
    // resumes reading after a background stop or a closed terminal.
    g_terminal = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_terminal, &QSocketNotifier::activated, g_terminal, [] { ReadTerminal(); });
  }
  g_terminal->setEnabled(true);
}

}  // namespace

bool IsHeadless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString ButtonCaption(const QString& text) {
  QString caption = text;
  // A doubled ampersand is a literal '&', so it is parked as \x01 while single markers are
  // removed: "Save && &Exit" gives "Save & Exit".
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove(QLatin1Char('&'));
  caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return caption;
}

void AskOnConsole(QDialog* window, const QString& caption, const QString& text, std::vector<ConsoleChoice> choices) {
  if (!g_on || !IsHeadless() || window == nullptr || choices.empty()) return;
  QStringList answers;
  for (std::size_t i = 0; i < choices.size(); ++i) answers << QStringLiteral("%1 %2").arg(i + 1).arg(choices[i].label);
  Log(QStringLiteral("question: %1: %2 [%3]").arg(caption, OneLine(text), answers.join(QStringLiteral(", "))));
  if (choices.size() == 1) {
    Print(QStringLiteral("\nQuillon says: %1\n").arg(caption) + Indented(text));
    // Deferred to the event loop with the window as context, so the notice is answered after the
    // box is shown, and not at all if the window is gone first.
    QTimer::singleShot(0, window, choices.front().choose);
    return;
  }
  QString printed = QStringLiteral("\nQuillon asks: %1\n").arg(caption) + Indented(text);
  for (std::size_t i = 0; i < choices.size(); ++i)
    printed += QStringLiteral("  %1) %2\n").arg(i + 1).arg(choices[i].label);
  if (TerminalInput()) printed += QStringLiteral("Type the number of your answer and press Enter.\n");
  Print(printed);
  g_questions.push_back({window, std::move(choices)});
  ListenToTerminal();
}

void TellOnConsole(const QString& caption, const QString& text) {
  if (!g_on || !IsHeadless()) return;
  Print(QStringLiteral("\nQuillon says: %1\n").arg(caption) + Indented(text));
  Log(QStringLiteral("message: %1: %2").arg(caption, OneLine(text)));
}

void SetConsoleQuestions(bool on) { g_on = on; }

void SetConsoleQuestionLog(LogCallback log) { g_log = log; }
