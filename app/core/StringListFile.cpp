#include "StringListFile.h"

#include "ResultCodes.h"
#include "TextConvert.h"

#include <tinyxml.h>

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
  TiXmlDocument document;
  if (path == nullptr || !document.LoadFile(path)) {
    return result::kCfgNotParsed;
  }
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
