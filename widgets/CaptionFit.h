// Captions placed under or beside a picture in a fixed place: never cut through a glyph.
//
// Threads: UI thread only.
#pragma once

#include <QRect>

class QLabel;
class QString;

// Gives a centred label its caption: the label keeps its place when the caption fits it; else it
// widens about its centre up to `room`'s width, then takes two lines when `room` is tall
// enough for them, and only past that is the caption elided, whole in the tooltip. `room` is
// the free space around the label's place, in its parent.
void FitCentredCaption(QLabel* label, const QString& caption, const QRect& place, const QRect& room);
