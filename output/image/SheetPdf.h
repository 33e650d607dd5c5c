// A PDF of sheets, each a page of its own size that shows at most one image, placed on it by
// the page's drawing matrix. Written straight to a sink; each sheet's image object comes from
// the caller when its turn comes, so that no image is held in memory whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "output/image/ByteSink.h"
#include "output/image/PdfWriter.h"

struct PdfSheet {
  double width = 0;  // points
  double height = 0;
  bool hasImage = false;  // without one, a white sheet
  // The image's lower-left corner and its size on the sheet, in points.
  double x = 0;
  double y = 0;
  double imageWidth = 0;
  double imageHeight = 0;
};

// Writes the image of sheet `sheet` as object `number`; false ends the document unfinished.
using SheetImageWriter = std::function<bool(PdfWriter& pdf, int number, std::size_t sheet)>;

// False when an image could not be written or the sink failed; the sink then holds no valid PDF.
bool WriteSheetPdf(ByteSink& out, const std::vector<PdfSheet>& sheets, const SheetImageWriter& writeImage,
                   const std::string& documentId);
