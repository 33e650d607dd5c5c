// Small page files that declare far more than they hold, and files cut short.
#pragma once

#include <string>

#include "tests/support/ResidentMemory.h"

// A JPEG of a few bytes whose header declares `width` x `height`: progressive (the decoder
// must buffer the whole image) or baseline.
void WriteJpegDeclaring(const std::string& path, int width, int height, bool progressive);
// A one-page PDF whose page is `points` x `points` and holds nothing.
void WritePdfDeclaring(const std::string& path, int points);
// A one-page PDF whose page is one such JPEG at 600 dpi, the PDF declaring the same size.
void WriteJpegPdfDeclaring(const std::string& path, int width, int height, bool progressive);
// A grey TIFF header declaring `width` x `height` in one strip, with no image data behind it.
void WriteTiffDeclaring(const std::string& path, int width, int height, bool compressed);
// The first `share` (0..1) of a file's bytes, written to `to`.
void WriteCutShort(const std::string& from, const std::string& to, double share);
// The highest resident memory of this process so far, in megabytes.
long PeakMegabytes();
