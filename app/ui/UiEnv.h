// What the shared controls take from the rest of the program: the UI text table, the skin-image
// folder and the log. Start-up connects them once, before the first window opens; tests connect
// their own. Until then texts and the folder are empty and nothing is logged.
//
// Threads: set before windows exist; read on the UI thread.
#pragma once

#include "Fenrowe.h"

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
// The log function, or null.
LogCallback UiLog();
