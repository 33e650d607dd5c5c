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

// How a page file became a file of its own.
enum class PageFile {
  Written,     // the whole page is in the file at the target
  Unreadable,  // the page could not be read; nothing was written
  NotWritten,  // the disk did not take the file; the target is as it was
};

// Writes the page file as a JPEG file at target, under a temporary name beside it that takes
// the target only once all of it is on the disk (see ReplacingFile). existing says whether a
// file at target is replaced or makes the write fail. *error gets the errno of NotWritten.
PageFile ConvertPageToJpegFile(const std::string& source, const std::string& target, int quality,
                               ReplacingFile::Existing existing = ReplacingFile::Existing::kReplace,
                               int* error = nullptr);

// Appends the page file as the next page of the TIFF; a colour page whose pixels are all grey
// goes in as one channel, a third of the size.
PageCopy AppendPageToTiff(TiffWriter& tiff, const std::string& source);
