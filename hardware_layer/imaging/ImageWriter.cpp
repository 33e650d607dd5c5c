/*
 * Picks a page writer from the path's extension, compared without regard to case.
 */
#include "imaging/ImageWriter.h"

#include <algorithm>
#include <cctype>

#include "imaging/BmpWriter.h"
#include "imaging/JpegWriter.h"
#include "imaging/PngWriter.h"

namespace fenrowe {

std::unique_ptr<ImageWriter> ImageWriter::ForPath(const std::string& path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // The dot must come after the last slash, so "scans.v2/page" has no extension and yields null.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "jpg" || extension == "jpeg") return std::make_unique<JpegWriter>();
  if (extension == "png") return std::make_unique<PngWriter>();
  if (extension == "bmp") return std::make_unique<BmpWriter>();
  return nullptr;
}

}  // namespace fenrowe
