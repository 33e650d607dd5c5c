// The program's own top-level window.
//
// Threads: UI thread only.
#pragma once

class QWidget;

// The first window of this process without a parent, in the order the windows were created;
// null when there is none.
QWidget* FindOwnTopWindow();
