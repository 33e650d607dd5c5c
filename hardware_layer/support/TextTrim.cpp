/*
 * Removes spaces, tabs, carriage returns and line feeds from both ends; a text with nothing else
 * becomes empty.
 */
#include "support/TextTrim.h"

namespace fenrowe {

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace fenrowe
