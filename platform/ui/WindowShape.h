// Shapes and dragging of the skinned, borderless windows.
// UI thread only.
#pragma once

class QMouseEvent;
class QWidget;

// Clips the window to a rectangle of its size with rounded corners (corner ellipse w x h).
void SetRoundRegion(QWidget* window, int ellipseWidth, int ellipseHeight);

// The height of the top strip by which every skinned window of the program is dragged.
inline constexpr int kSkinCaptionHeight = 52;

// A point whose y lies strictly inside the top `captionHeight` pixels acts as a caption.
bool IsCaptionPoint(int y, int captionHeight);

// On a left press at a caption point the window system moves the window with the mouse;
// true when the press was taken for that.
bool DragByCaption(QWidget* window, QMouseEvent* event, int captionHeight);
