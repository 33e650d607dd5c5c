// Reading the engine's documents back for the tests: the text of each page of a TXT, RTF, XLSX
// or PDF document, and the tools' checks of a PDF.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Runs a command of fixed words and test-made, quoted paths; its output and exit status.
std::pair<std::string, int> RunCommand(const std::string& command);
std::string Quoted(const std::string& path);

std::string ReadBytes(const std::string& path);

// Each page's text: the TXT split at form feeds, the RTF's text split at \page, one text a
// sheet of the XLSX (its rows joined by "\n"), pdftotext of each PDF page.
std::vector<std::string> TxtPages(const std::string& path);
std::vector<std::string> RtfPages(const std::string& path);
std::vector<std::string> XlsxPages(const std::string& path);
std::vector<std::string> PdfPages(const std::string& path);

// The RTF's plain text (\par as "\n", \page as "\f", \u escapes decoded to UTF-8); empty when
// the document is not a balanced {\rtf1 ...} group.
std::string RtfPlainText(const std::string& rtf);
// The XLSX's sheet names, in order.
std::vector<std::string> XlsxSheetNames(const std::string& path);

// Lower-case words of letters (UTF-8 letters beyond ASCII kept as they are).
std::vector<std::string> Words(const std::string& text);
