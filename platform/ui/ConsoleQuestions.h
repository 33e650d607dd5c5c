// Questions on a platform without a screen (Qt's offscreen platform, how the program runs
// without a desktop): their windows exist but nobody sees them, so each question is also
// printed on standard output, its answers numbered, and written to the log. When standard
// input is a terminal, a number typed there answers the newest open question. A question with
// a single answer (a notice) is answered at once, since no one can choose anything.
//
// Threads: UI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "Fenrowe.h"

struct ConsoleChoice {
  QString label;                 // the button's caption
  std::function<void()> choose;  // answers the question as that button does
};

// True on a platform whose windows cannot be seen.
bool IsHeadless();

// Switches the console on (the program does so when it runs headless); off by default.
void SetConsoleQuestions(bool on);

// Headless and switched on only (else nothing): prints and logs the question that `window`
// shows, and answers it from the terminal. The question is withdrawn when the window closes or
// goes away.
void AskOnConsole(QDialog* window, const QString& caption, const QString& text, std::vector<ConsoleChoice> choices);

// Headless and switched on only: a message that needs no answer (a tray balloon) is printed
// and logged as well.
void TellOnConsole(const QString& caption, const QString& text);

// Where the printed questions and their terminal answers are logged; null: nowhere.
void SetConsoleQuestionLog(LogCallback log);

// The caption of a button as shown, without its mnemonic marker.
QString ButtonCaption(const QString& text);
