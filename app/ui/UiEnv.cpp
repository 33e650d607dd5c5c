/*
 * Keeps the lookups and log that start-up sets in file-local globals and answers each getter from
 * them, falling back to the configuration object's text table, the global image folder or the
 * global log when one is unset.
 */
#include "UiEnv.h"

#include <QImage>
#include <QPainter>

#include "AppFolders.h"
#include "platform/core/ProgramLog.h"
#include "CCfgObject.h"

namespace {
UiTextLookup g_textLookup;
SkinFolderLookup g_skinFolderLookup;
LogCallback g_log = nullptr;
}  // namespace

void SetUiTextLookup(UiTextLookup lookup) { g_textLookup = std::move(lookup); }
void SetSkinFolderLookup(SkinFolderLookup lookup) { g_skinFolderLookup = std::move(lookup); }

void SetUiLog(LogCallback log) { g_log = log; }

QString UiText(int slot) {
  if (g_textLookup) return QString::fromStdU16String(g_textLookup(slot));
  return QString::fromStdU16String(CCfgObject::GetInstance()->GetUIText(slot));
}

QString SkinFolder() {
  return QString::fromStdU16String(g_skinFolderLookup ? g_skinFolderLookup() : g_strImageFolder);
}

// Starts from a pixmap filled with fill, then copies the skin from origin onward onto its corner;
// a missing or unreadable file leaves only the fill.
QPixmap CutSkin(const QString& fileName, QSize size, const QColor& fill, QPoint origin) {
  QPixmap background(size);
  background.fill(fill);
  const QImage skin(SkinFolder() + fileName);
  if (!skin.isNull()) {
    QPainter painter(&background);
    painter.drawImage(QPoint(0, 0), skin, QRect(origin, skin.size()));
  }
  return background;
}

LogCallback UiLog() { return g_log != nullptr ? g_log : g_pfnLog; }
