#include "StringListFile.h"

#include "platform/core/ProgramLog.h"
#include "FileSystem.h"
#include "ReplacingFile.h"
#include "ResultCodes.h"
#include "TextConvert.h"
#include "XmlNesting.h"

#include <tinyxml.h>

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

// TinyXML parses nested elements by recursion: a deep nest would overflow the stack, and a
// deeper one takes for ever.
bool NestsTooDeep(const std::string& data) {
  if (!xml_nesting::NestsDeeperThan(data, xml_nesting::kMaxNesting)) return false;
  LogLine(LOG_ERROR, "LoadListFromXml: the elements nest deeper than %d levels", xml_nesting::kMaxNesting);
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
  TiXmlDocument document;
  if (!data || NestsTooDeep(*data)) return result::kCfgNotParsed;
  document.Parse(data->c_str(), nullptr, TIXML_DEFAULT_ENCODING);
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
