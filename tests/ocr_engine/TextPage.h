// Page images of printed text for the tests, drawn by ImageMagick at 300 dpi in DejaVu Sans.
#pragma once

#include <string>
#include <vector>

// Writes lines of text at 16 pt onto a white page of width x height pixels; the format follows
// the path's extension (JPEG at quality 90 for ".jpg"). False when ImageMagick failed.
bool MakeTextPage(const std::string& path, const std::vector<std::string>& lines, int width = 1400, int height = 0);
