// The PDF sheets the benches put in the feeder.
#pragma once

#include <string>

// `pages` A4 pages of what a word processor writes, in one file: lines of text, rules and a
// photo (a deflated RGB image), each page rendered by poppler.
void WritePdfSheets(const std::string& path, int pages);
