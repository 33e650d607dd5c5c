// What a person looks for in a window, as checks: a label, button or list whose text is cut
// through a glyph (a tooltip does not mend that), one elided with no tooltip to read it whole or
// elided where a second line had room, two controls drawn over each other, a text left in English
// where the language file has one, and a control that never comes fully into view.
//
// Threads: UI thread only.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

// The texts of one language file and of the English one, key by key, as the window shows them.
class LanguageTexts {
 public:
  // Reads <folder>/en-us.ini and <folder>/<file>; a missing file reads as empty.
  LanguageTexts(const QString& folder, const QString& file);
  // Whether `shown` is an English text that the language file has in a text of its own.
  bool LeftInEnglish(const QString& shown) const;
  // Texts that come from elsewhere (the scanner's own names) and read the same in every language.
  void AllowAsIs(const QStringList& texts);
  // Whether `shown` is a text of either file as it stands (not cut or elided by the window).
  bool IsWholeText(const QString& shown) const;

 private:
  QHash<QString, QString> m_english;  // key -> text
  QHash<QString, QString> m_own;
  QHash<QString, QStringList> m_englishKeys;  // text -> keys
  QSet<QString> m_ownTexts;
};

// The ten on-screen languages by LANGID and language file, English first.
struct LanguageFile {
  int id;
  const char* tag;
  const char* file;
};
extern const LanguageFile kLanguageFiles[10];

// Each fault of the window's visible controls, one line each naming the control and its text.
// The controls are checked where they are now; ClippedControls tells which of them a scroll hides.
QStringList AuditLayout(QWidget* window, const LanguageTexts& texts);

// The visible controls of `window` that its ancestors clip now (drawn only in part or not at all).
QSet<QWidget*> ClippedControls(QWidget* window);
// How a control is named in a fault: class, object name and text.
QString Describe(QWidget* control);

// The faults of `row` against those a list file still admits ("<row>\t<fault>" a line, line
// breaks of a fault written as "\n"; "<row>\t?<fault>" for one that comes and goes with the
// machine, such as the width of a temporary folder's name): what is new and what has been
// mended, to be taken off the list. Empty when they agree.
QString CompareWithKnownFaults(const QString& listFile, const QString& row, const QStringList& faults);
