/*
 * Test helpers that turn document files back into text, one string per page. Plain text and RTF
 * are split at form feeds, XLSX gives one page per sheet and PDF one per page. RTF is parsed here,
 * while XLSX members are read through unzip and matched with regexes. PDFs go through pdfinfo and
 * pdftotext, all run by RunCommand with standard error discarded. Words then reduces any text to
 * lowercase letter runs for comparison.
 */
#include "DocumentReaders.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Always yields at least one part, plus an empty one for a separator at either end: "a\fb\f" gives
// "a", "b" and "".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// Encodes one code point in one to four bytes; U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the five named entities and decimal character references, so &#233; becomes é, while
// hexadecimal references are left as written.
std::string XmlText(const std::string& xml) {
  static const std::regex entity("&(amp|lt|gt|quot|apos|#[0-9]+);");
  std::string out;
  auto last = xml.cbegin();
  for (std::sregex_iterator it(xml.begin(), xml.end(), entity), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    const std::string name = (*it)[1];
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else
      AppendUtf8(out, static_cast<char32_t>(std::stoul(name.substr(1))));
    last = (*it)[0].second;
  }
  out.append(last, xml.cend());
  return out;
}

// unzip -p writes the member to standard output, so a missing member gives an empty string.
std::string Unzipped(const std::string& zip, const std::string& member) {
  return RunCommand("unzip -p " + Quoted(zip) + " " + Quoted(member)).first;
}

// The texts between <t> and </t> (or <t ...>) in xml, in order.
std::vector<std::string> TextElements(const std::string& xml) {
  static const std::regex element("<t(?: [^>]*)?>([^<]*)</t>");
  std::vector<std::string> texts;
  for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it)
    texts.push_back(XmlText((*it)[1]));
  return texts;
}

}  // namespace

// The status is pclose's wait status, 0 on a clean exit, and -1 only when the pipe cannot be
// opened. The command runs through the shell.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string output;
  std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> chunk{};
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
  return {output, ::pclose(pipe)};
}

// Single quotes keep spaces and shell characters in a path literal for the shell.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Binary mode keeps every byte, carriage returns included.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> TxtPages(const std::string& path) { return Split(ReadBytes(path), '\f'); }

// An unparsable file gives no pages, unlike TxtPages, which always returns at least one.
std::vector<std::string> RtfPages(const std::string& path) {
  const std::string text = RtfPlainText(ReadBytes(path));
  if (text.empty()) return {};
  return Split(text, '\f');
}

// Returns text only when the file starts with {\rtf1, its outermost group closes and nothing but
// line breaks follows. A truncated or unbalanced file gives an empty string, as does text after
// the close.
std::string RtfPlainText(const std::string& rtf) {
  if (rtf.rfind("{\\rtf1", 0) != 0) return {};
  std::string text;
  std::vector<bool> skipped;  // per open group: a destination whose text is not shown
  auto hidden = [&] { return !skipped.empty() && skipped.back(); };
  char32_t highSurrogate = 0;
  std::size_t at = 0;
  while (at < rtf.size()) {
    const char c = rtf[at++];
    if (c == '{') {
      // Font, colour, info and style tables and {\* groups hold no shown text, and any group
      // nested in a hidden group is hidden too.
      const bool destination = rtf.compare(at, 2, "\\*") == 0 || rtf.compare(at, 8, "\\fonttbl") == 0 ||
                               rtf.compare(at, 9, "\\colortbl") == 0 || rtf.compare(at, 5, "\\info") == 0 ||
                               rtf.compare(at, 11, "\\stylesheet") == 0;
      skipped.push_back(hidden() || destination);
    } else if (c == '}') {
      if (skipped.empty()) return {};
      skipped.pop_back();
      if (skipped.empty())
        return at == rtf.size() || rtf.find_first_not_of("\r\n", at) == std::string::npos ? text : "";
    } else if (c == '\r' || c == '\n') {
    } else if (c == '\\' && at < rtf.size() && std::strchr("\\{}", rtf[at])) {
      if (!hidden()) text += rtf[at];
      ++at;
    } else if (c == '\\') {
      std::string word;
      while (at < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[at]))) word += rtf[at++];
      std::string number;
      if (at < rtf.size() && rtf[at] == '-') number += rtf[at++];
      while (at < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[at]))) number += rtf[at++];
      // One space after a control word only ends the word and is dropped.
      if (at < rtf.size() && rtf[at] == ' ') ++at;
      if (hidden()) continue;
      if (word == "par")
        text += '\n';
      else if (word == "page")
        text += '\f';
      else if (word == "tab")
        text += '\t';
      else if (word == "u" && !number.empty()) {
        char32_t unit = static_cast<char32_t>(std::stoi(number) & 0xFFFF);
        if (at < rtf.size()) ++at;  // the \uc1 fallback character
        if (unit >= 0xD800 && unit < 0xDC00) {
          highSurrogate = unit;
          continue;
        }
        if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate)
          unit = 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        highSurrogate = 0;
        AppendUtf8(text, unit);
      }
    } else if (!hidden()) {
      text += c;
    }
  }
  return {};
}

std::vector<std::string> XlsxSheetNames(const std::string& path) {
  const std::string workbook = Unzipped(path, "xl/workbook.xml");
  static const std::regex sheet("<sheet name=\"([^\"]*)\"");
  std::vector<std::string> names;
  for (std::sregex_iterator it(workbook.begin(), workbook.end(), sheet), end; it != end; ++it)
    names.push_back(XmlText((*it)[1]));
  return names;
}

// Gives one page per sheet named in the workbook, read from sheet1.xml onward in that order. Each
// row ends in a newline and its cells run together. Shared-string cells take their text by the <v>
// index, inline and rich text come from <t> elements, and a cell holding only a number adds
// nothing.
std::vector<std::string> XlsxPages(const std::string& path) {
  const std::vector<std::string> shared = TextElements(Unzipped(path, "xl/sharedStrings.xml"));
  static const std::regex row("<row[^>]*>(.*?)</row>");
  static const std::regex cell("<c [^>]*?(t=\"(s|inlineStr)\")?[^>]*>(.*?)</c>");
  static const std::regex value("<v>([0-9]+)</v>");
  std::vector<std::string> pages;
  for (std::size_t sheet = 1; sheet <= XlsxSheetNames(path).size(); ++sheet) {
    const std::string xml = Unzipped(path, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    std::string page;
    for (std::sregex_iterator r(xml.begin(), xml.end(), row), end; r != end; ++r) {
      const std::string cells = (*r)[1];
      for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c) {
        const std::string content = (*c)[3];
        std::smatch index;
        // shared.at throws std::out_of_range for an index past the shared strings.
        if ((*c)[2] == "s" && std::regex_search(content, index, value)) page += shared.at(std::stoul(index[1]));
        for (const auto& text : TextElements(content)) page += text;
      }
      page += '\n';
    }
    pages.push_back(page);
  }
  return pages;
}

// A failed pdfinfo, or one that reports no page count, gives no pages. Otherwise each page is
// extracted alone, with -f and -l equal and the text sent to standard output by the trailing dash.
std::vector<std::string> PdfPages(const std::string& path) {
  const auto [info, status] = RunCommand("pdfinfo " + Quoted(path));
  std::smatch count;
  if (status != 0 || !std::regex_search(info, count, std::regex(R"(Pages:\s+(\d+))"))) return {};
  std::vector<std::string> pages;
  for (int page = 1; page <= std::stoi(count[1]); ++page) {
    const std::string number = std::to_string(page);
    pages.push_back(RunCommand("pdftotext -f " + number + " -l " + number + " " + Quoted(path) + " -").first);
  }
  return pages;
}

// Bytes from 0x80 up count as letters, so UTF-8 letters stay inside a word; everything else,
// digits included, ends one. "Hello, World 2" gives "hello" and "world".
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte) || byte >= 0x80) {
      word += static_cast<char>(std::tolower(byte));
    } else if (!word.empty()) {
      words.push_back(std::exchange(word, {}));
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}
