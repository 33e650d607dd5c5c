/*
 * Keeps the lookups and log that the program hands in as file-scope globals and answers the shared
 * controls from them. When nothing is bound, text and folder come back empty and the log falls
 * back to g_pfnLog. Program icons are built once per folder and number, then served from a cache.
 */
#include "widgets/UiEnv.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include "platform/core/ProgramLog.h"

namespace {
UiTextLookup g_textLookup;
SkinFolderLookup g_skinFolderLookup;
LogCallback g_log = nullptr;
// Building an icon decodes each of its files; the tray and the windows ask for the same few
// icons again and again, and a QIcon is shared, not copied.
QHash<QString, QIcon> g_icons;
}  // namespace

void SetUiTextLookup(UiTextLookup lookup) { g_textLookup = std::move(lookup); }
void SetSkinFolderLookup(SkinFolderLookup lookup) { g_skinFolderLookup = std::move(lookup); }

void SetUiLog(LogCallback log) { g_log = log; }

QString UiText(int slot) { return g_textLookup ? QString::fromStdU16String(g_textLookup(slot)) : QString(); }

QString SkinFolder() { return g_skinFolderLookup ? QString::fromStdU16String(g_skinFolderLookup()) : QString(); }

QPixmap CutSkin(const QString& fileName, QSize size, const QColor& fill, QPoint origin) {
  QPixmap background(size);
  background.fill(fill);
  const QImage skin(SkinFolder() + fileName);
  // A missing or unreadable skin file leaves the plain fill.
  if (!skin.isNull()) {
    QPainter painter(&background);
    painter.drawImage(QPoint(0, 0), skin, QRect(origin, skin.size()));
  }
  return background;
}

// A log bound by SetUiLog wins over the program log.
LogCallback UiLog() { return g_log != nullptr ? g_log : g_pfnLog; }

QIcon LoadProgramIcon(int number) {
  const QString folder = SkinFolder() + QStringLiteral("icons/");
  // The key includes the folder, so after the skin folder changes, icons are read afresh from the
  // new one, while the old entries stay in the cache.
  const QString key = folder + QString::number(number);
  if (const auto known = g_icons.constFind(key); known != g_icons.constEnd()) return *known;
  QIcon icon;
  // Every size is added as its own file, and the unsized file is added last.
  for (int size : {16, 24, 32, 48, 64}) icon.addFile(folder + QStringLiteral("%1_%2.png").arg(number).arg(size));
  icon.addFile(folder + QStringLiteral("%1.png").arg(number));
  g_icons.insert(key, icon);
  return icon;
}
