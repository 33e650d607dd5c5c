#include "StringListFile.h"

#include "platform/core/ProgramLog.h"
#include "FileSystem.h"
#include "ReplacingFile.h"
#include "ResultCodes.h"
#include "TextConvert.h"
#include "XmlNesting.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// The document replaces the file only once all of it is on the disk; it is never written in
// place, so a full disk or a folder without a free inode leave the old list as it was.
bool WriteDocument(const TiXmlDocument& document, const char* path) {
  ReplacingFile file(path);
  if (file.Open(0600)) {
    document.SaveFile(file.Stream());
    if (file.Commit()) return true;
  }
  LogLine(LOG_ERROR, "SaveListToXml %s not written: %s", path, std::strerror(file.Error()));
  return false;
}

// TinyXML steps over a whole UTF-8 sequence as its lead byte announces it, also when the file
// ends inside one, and reads on from there: terminators after the text keep every such step
// inside the buffer and end the parse.
constexpr std::size_t kParserPadding = 16;

// The whole file with the padding; nothing for a file that is not a regular one or is larger
// than a settings file may be.
std::optional<std::string> ReadPadded(const char* path) {
  std::optional<std::string> data = fs_util::ReadRegularFile(path, fs_util::kMaxSettingsFileBytes);
  if (data) {
    data->append(kParserPadding, '\0');
  } else if (fs_util::FileExists(path)) {
    LogLine(LOG_ERROR, "LoadListFromXml %s is not a readable file of at most %zu bytes", path,
            fs_util::kMaxSettingsFileBytes);
  }
  return data;
}

// Where the markup that begins at data[start] ('<') ends: after its closing delimiter, or at
// `end` when it has none. A '>' inside a comment, a CDATA section or a quoted value does not
// close it.
std::size_t MarkupEnd(const std::string& data, std::size_t start, std::size_t end) {
  const auto after = [&](const char* closing) {
    const std::size_t found = data.find(closing, start + 1);
    return found == std::string::npos || found >= end ? end : found + std::strlen(closing);
  };
  if (data.compare(start, 4, "<!--") == 0) return after("-->");
  if (data.compare(start, 9, "<![CDATA[") == 0) return after("]]>");
  if (data.compare(start, 2, "<?") == 0) return after("?>");
  char quote = '\0';
  for (std::size_t i = start + 1; i < end; ++i) {
    if (quote != '\0') {
      if (data[i] == quote) quote = '\0';
    } else if (data[i] == '"' || data[i] == '\'') {
      quote = data[i];
    } else if (data[i] == '>') {
      return i + 1;
    }
  }
  return end;
}

// The parser's white-space setting is one for the whole process (the configuration library
// reads its files condensed), and condensed a saved folder "My  Scans" would come back as
// another folder, "My Scans". So the blanks of every text that is not blank alone are handed
// to it as character references, which it keeps as they are; indentation stays as it is.
std::string WithBlanksKept(const std::string& data) {
  const std::size_t end = std::min(data.find('\0'), data.size());
  std::string kept;
  kept.reserve(data.size());
  std::size_t i = 0;
  while (i < end) {
    const std::size_t next = data[i] == '<' ? MarkupEnd(data, i, end) : std::min(data.find('<', i), end);
    const bool bText = data[i] != '<' && data.find_first_not_of(" \t\r\n", i) < next;
    for (std::size_t c = i; c < next; ++c) {
      const char character = data[c];
      if (bText && (character == ' ' || character == '\t' || character == '\r' || character == '\n')) {
        kept += "&#" + std::to_string(static_cast<int>(character)) + ";";
      } else {
        kept += character;
      }
    }
    i = next;
  }
  kept.append(data, end, std::string::npos);
  return kept;
}

// TinyXML parses nested elements by recursion and looks each attribute up among its element's
// others: a deep nest would overflow the stack, a crowd of attributes take minutes.
bool BeyondParserLimits(const std::string& text) {
  if (!xml_nesting::ExceedsParserLimits(text)) return false;
  LogLine(LOG_ERROR, "LoadListFromXml: the elements nest deeper than %d levels or carry more than %d attributes",
          xml_nesting::kMaxNesting, xml_nesting::kMaxAttributes);
  return true;
}

}  // namespace

int SaveListToXml(const std::vector<std::u16string>& list, const char* path) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  auto* root = new TiXmlElement("List");
  document.LinkEndChild(root);
  for (const std::u16string& entry : list) {
    auto* item = new TiXmlElement("Item");
    const std::string text = WideToUtf8(entry.c_str());
    if (!text.empty()) {
      item->LinkEndChild(new TiXmlText(text));
    }
    root->LinkEndChild(item);
  }
  if (path == nullptr || *path == '\0' || !WriteDocument(document, path)) {
    return result::kCfgNotWritten;
  }
  return result::kOk;
}

int LoadListFromXml(std::vector<std::u16string>& list, const char* path) {
  if (path == nullptr) return result::kCfgNotParsed;
  const std::optional<std::string> data = ReadPadded(path);
  if (!data) return result::kCfgNotParsed;
  const std::string kept = WithBlanksKept(*data);
  if (BeyondParserLimits(kept)) return result::kCfgNotParsed;
  TiXmlDocument document;
  document.Parse(kept.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document.Error()) return result::kCfgNotParsed;
  list.clear();
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) {
    return result::kCfgNoRoot;
  }
  for (const TiXmlElement* item = root->FirstChildElement(); item != nullptr; item = item->NextSiblingElement()) {
    const char* text = item->GetText();
    list.push_back(text != nullptr ? Utf8ToWString(text) : std::u16string());
  }
  return result::kOk;
}
