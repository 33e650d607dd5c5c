// The status text of the progress windows (scanner status, OCR status, OCR text): the same
// small read-only edit in each, so that their lines fit its 46 pixels in every language.
#pragma once

class QPlainTextEdit;

// Read-only, 10-pixel font, a 1-pixel document margin and no vertical scroll bar.
void StyleStatusEdit(QPlainTextEdit& edit);
