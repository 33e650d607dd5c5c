// Scalar types of the window layer: message parameters and colours as the program's windows use them.
#pragma once

#include <QColor>
#include <cstdint>

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// A colour as 0x00BBGGRR, the layout the program's colour settings are stored in.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline COLORREF ToColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Mouse messages a tray notification carries in its lParam.
inline constexpr LParam WM_LBUTTONUP = 0x0202;
inline constexpr LParam WM_RBUTTONUP = 0x0205;
