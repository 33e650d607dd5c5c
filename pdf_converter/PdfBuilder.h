// Builds one PDF from a list of page images, one page per image, each page the size of its
// image at the image's resolution, the image filling it.
#pragma once

#include <string>
#include <vector>

// The converter's results; 0 is success.
enum PdfResult : int {
  kPdfOk = 0,
  kPdfBadArgument = -1,  // no output path
  kPdfNoPages = -2,      // the page list is empty
  kPdfBadPage = -3,      // a listed page is missing or not a readable image
  kPdfWriteFailed = -4,  // the file could not be written; nothing is left at the output path
};

class PdfBuilder {
 public:
  // Writes the document to a new file next to outputPath and renames it into place once it is
  // all on the disk, so that a failed write (a full disk among them) returns kPdfWriteFailed
  // and never leaves a partial file nor replaces an existing one.
  static int Write(const std::vector<std::string>& pages, const std::string& outputPath, int jpegQuality);
};
