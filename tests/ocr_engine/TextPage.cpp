/*
 * Builds one ImageMagick convert command with an -annotate for each line, runs it, and reports
 * success only when the command exits with status 0.
 */
#include "TextPage.h"

#include "DocumentReaders.h"

bool MakeTextPage(const std::string& path, const std::vector<std::string>& lines, int width, int height) {
  constexpr int kLineHeight = 100;  // 16 pt at 300 dpi is 67 pixels
  // A height of 0 fits every line plus one line of margin: three lines give 100 x (3 + 1) = 400
  // pixels.
  if (height == 0) height = kLineHeight * (static_cast<int>(lines.size()) + 1);
  std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                        " xc:white -font DejaVu-Sans -density 300 -pointsize 16 -fill black";
  int y = kLineHeight;
  for (const auto& line : lines) {
    command += " -annotate +60+" + std::to_string(y) + " " + Quoted(line);
    y += kLineHeight;
  }
  command += " -units PixelsPerInch -density 300 -quality 90 " + Quoted(path);
  return RunCommand(command).second == 0;
}
