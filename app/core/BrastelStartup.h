// The configuration library's start: loaded once from the program folder, its language step
// run again on every call (the desktop's language may have changed). UI thread.
#pragma once

// False when the library cannot be loaded (logged).
bool InitBrastel();
