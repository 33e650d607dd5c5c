// Blanks around the lines and values of the library's text files.
#pragma once

#include <string>

namespace fenrowe {

std::string TrimBlanks(const std::string& text);

}  // namespace fenrowe
