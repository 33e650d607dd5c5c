// Posted window messages and their codes, shared by the program's windows and its core.
#pragma once

inline constexpr unsigned WM_USER_BASE = 0x0400;
inline constexpr unsigned WM_UI_NOTIFY = WM_USER_BASE + 8;
inline constexpr unsigned WM_SCAN_EVENT = WM_USER_BASE + 9;
inline constexpr unsigned WM_TRAY_NOTIFY = WM_USER_BASE + 100;
inline constexpr unsigned WM_CLOSE_WINDOW = 0x0010;  // WM_CLOSE

// WM_UI_NOTIFY to the scanner status dialog.
enum : int { UPDATE_SHOW = 0, UPDATE_PROGRESS = 1, UPDATE_STAGE2 = 2, UPDATE_PAGE_DONE = 3, UPDATE_RESET = 4 };
// WM_UI_NOTIFY from a CPngButton: wParam is the button's index.
enum : int { PNGBTN_LEAVE = 0, PNGBTN_HOVER = 1, PNGBTN_DOWN = 2 };
// WM_SCAN_EVENT to the event panel.
enum : int { SCAN_EVENT_CONTINUE = 1, SCAN_EVENT_DONE = 2, SCAN_EVENT_DEVICE = 3 };

// Message box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
