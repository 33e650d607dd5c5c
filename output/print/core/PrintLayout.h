// Where a page image goes on the sheet, and at how many pixels it is sent to the printer.
// Lengths are in points (1/72 inch), with the origin at the sheet's bottom-left corner as in PDF.
#pragma once

#include <cstdint>

struct PrintSheet {
  double width = 0;
  double height = 0;
  // The printable area: the sheet less the printer's margins.
  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;
};

struct PrintPlacement {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The image at its scanned size (pixels / dpi inches), centred on the sheet. A dpi of 0 fits it
// to the printable area; an image larger than the printable area is scaled down to fit it. Both
// keep the aspect ratio. Never placed outside the printable area.
PrintPlacement PlaceImage(const PrintSheet& sheet, uint32_t widthPixels, uint32_t heightPixels, int dpi);

struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The image's pixels, reduced so that the placed image holds no more than printerDpi pixels an
// inch: the printer could not show more, and sending them would only cost memory and time.
PixelSize SendSize(const PrintPlacement& placement, uint32_t widthPixels, uint32_t heightPixels, int printerDpi);
