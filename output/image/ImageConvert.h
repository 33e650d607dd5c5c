// Whole-page conversions of the output step, each streaming rows from a reader to a writer.
#pragma once

#include <string>

#include "output/image/ByteSink.h"
#include "output/image/ImageReader.h"
#include "output/image/TiffWriter.h"

enum class PageCopy {
  Complete,    // every row of the page is in the output
  Damaged,     // the page broke off while being read; the rest of the output page is white
  Unreadable,  // the page could not be opened; nothing was written
};

// Encodes the page as JPEG into sink.
PageCopy EncodePageAsJpeg(ImageReader& page, ByteSink& sink, int quality);

// Writes the page file as a JPEG file at target; a target that was not written completely is
// removed. True when the whole page is in the new file.
bool ConvertPageToJpegFile(const std::string& source, const std::string& target, int quality);

// Appends the page file as the next page of the TIFF.
PageCopy AppendPageToTiff(TiffWriter& tiff, const std::string& source);
