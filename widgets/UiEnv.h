// What the shared controls take from the rest of the program: the UI text table, the skin-image
// folder and the log. The program hands in its text table and skin folder at start-up, before
// any window exists; tests put their own in place. Without a lookup a text and the folder are
// empty; without a log function the program's log (platform/core/ProgramLog.h) is used.
//
// Threads: set before windows exist; read on the UI thread.
#pragma once

#include "Fenrowe.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <string>

using UiTextLookup = std::function<std::u16string(int slot)>;
using SkinFolderLookup = std::function<std::u16string()>;

void SetUiTextLookup(UiTextLookup lookup);
void SetSkinFolderLookup(SkinFolderLookup lookup);
void SetUiLog(LogCallback log);

// The text of UI text slot `slot` in the current language.
QString UiText(int slot);
// The skin-image folder, ending with "/".
QString SkinFolder();
// A program icon by its resource number, from the skin folder's "icons/"; its files are read
// once a skin folder, the first time it is asked for.
QIcon LoadProgramIcon(int number);
// A window's background of `size`: `fill`, with the skin picture `fileName` drawn over it from
// the picture's point `origin` on (the part of the skin that lies under the window).
QPixmap CutSkin(const QString& fileName, QSize size, const QColor& fill, QPoint origin);
// The log function, or null while none is bound.
LogCallback UiLog();
