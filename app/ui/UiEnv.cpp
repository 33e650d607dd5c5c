#include "UiEnv.h"

namespace {
UiTextLookup g_textLookup;
SkinFolderLookup g_skinFolderLookup;
LogCallback g_log = nullptr;
}  // namespace

void SetUiTextLookup(UiTextLookup lookup) { g_textLookup = std::move(lookup); }
void SetSkinFolderLookup(SkinFolderLookup lookup) { g_skinFolderLookup = std::move(lookup); }
void SetUiLog(LogCallback log) { g_log = log; }

QString UiText(int slot) { return g_textLookup ? QString::fromStdU16String(g_textLookup(slot)) : QString(); }

QString SkinFolder() { return g_skinFolderLookup ? QString::fromStdU16String(g_skinFolderLookup()) : QString(); }

LogCallback UiLog() { return g_log; }
