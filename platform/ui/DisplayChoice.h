// Which Qt platform the program starts on, settled before the application object exists.
//
// Started by hand with no display named (no DISPLAY, no WAYLAND_DISPLAY) and no Qt platform
// chosen, Qt's default platform cannot connect and aborts the process; the program runs headless
// instead, as its run script does.
#pragma once

// Chooses the offscreen platform when nothing names a display or a platform; returns whether it did.
bool ChooseHeadlessWithoutDisplay();
