// The skinned windows have no title bar: their top strip drags them instead.
#pragma once

class QMouseEvent;
class QWidget;

// Starts the system's move of window when a left press lands strictly inside its top
// captionHeight pixels; true when it did (the press is then used up).
bool StartCaptionDrag(QWidget& window, const QMouseEvent& event, int captionHeight);
