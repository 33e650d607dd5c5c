#include "StringListFile.h"

#include "ResultCodes.h"
#include "TextConvert.h"

#include <tinyxml.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// TinyXML steps over a whole UTF-8 sequence as its lead byte announces it, also when the file
// ends inside one, and reads on from there: terminators after the text keep every such step
// inside the buffer and end the parse.
constexpr std::size_t kParserPadding = 16;

std::optional<std::string> ReadPadded(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  data.append(kParserPadding, '\0');
  return data;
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
  if (path == nullptr || !document.SaveFile(path)) {
    return result::kCfgNotWritten;
  }
  return result::kOk;
}

int LoadListFromXml(std::vector<std::u16string>& list, const char* path) {
  if (path == nullptr) return result::kCfgNotParsed;
  const std::optional<std::string> data = ReadPadded(path);
  TiXmlDocument document;
  if (!data) return result::kCfgNotParsed;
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
