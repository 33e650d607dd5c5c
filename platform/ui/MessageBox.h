// The system message box: OK or OK/Cancel, an icon, modal and top-most as the flags say.
// Callable from any thread; the box is shown on the UI thread while the caller waits.
#pragma once

#include <QString>

class QWidget;

inline constexpr unsigned MB_OK = 0x00000000;
inline constexpr unsigned MB_OKCANCEL = 0x00000001;
inline constexpr unsigned MB_ICONERROR = 0x00000010;
inline constexpr unsigned MB_ICONQUESTION = 0x00000020;
inline constexpr unsigned MB_ICONWARNING = 0x00000030;
inline constexpr unsigned MB_ICONINFORMATION = 0x00000040;
inline constexpr unsigned MB_SYSTEMMODAL = 0x00001000;
inline constexpr unsigned MB_TOPMOST = 0x00040000;

// IDOK (1) or IDCANCEL (2). Escape and the close box answer IDCANCEL on an OK/Cancel box and
// IDOK on an OK box. `owner` may be null; when given it must outlive the box.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags);
