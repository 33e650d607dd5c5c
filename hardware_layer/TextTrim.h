// Blanks around the lines and values of the library's text files.
#pragma once

#include <string>

std::string TrimBlanks(const std::string& text);
