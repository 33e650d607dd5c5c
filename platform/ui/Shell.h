// The desktop around the program: default applications, starting programs, screen areas.
// UI thread only (the desktop services and screens belong to the QApplication).
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// Opens a file or folder with the desktop's default application, as a file URL; no waiting.
bool OpenWithDefaultApp(const QString& path);

// Starts `program` with its arguments, each one argument as it stands: no shell parses them.
bool StartProgram(const QString& program, const QStringList& arguments);

// The primary screen, and the part of it that windows may use (without panels and docks).
QRect DesktopRect();
QRect WorkArea();
