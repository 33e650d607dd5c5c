/*
 * Keeps the save-path list as (path, folder name) pairs in the ANSI code page. The file holds one
 * SavePath element per pair, with the path as its text and the name in its FolderName attribute,
 * both in UTF-8. Store replaces the whole list from the caller's array and then saves it. Fetch
 * reloads the list from the file and copies the pairs back.
 */
#include "SavePathStore.h"

#include <tinyxml.h>

#include "FixedField.h"
#include "ResultCodes.h"
#include "TextConvert.h"
#include "XmlFile.h"

int SavePathStore::Store(const SaveFileItem* items, const char* path) {
  if (!items) return result::kCfgSavePathsNotWritten;
  // Cleared before the save, so even a failed save leaves the cache holding the new list.
  entries_.clear();
  // The first entry with an empty path ends the list: with entries 0 and 1 filled and entry 2
  // empty, two pairs are stored.
  for (int i = 0; i < SAVEFILEITEM_MAX && items[i].szSavePath[0] != u'\0'; ++i) {
    entries_.emplace_back(WStringToAnsi(FieldText(items[i].szSavePath)),
                          WStringToAnsi(FieldText(items[i].szFolderName)));
  }
  // Every Save failure, whatever its code, is reported as kCfgSavePathsNotWritten.
  return Save(path) == result::kOk ? result::kOk : result::kCfgSavePathsNotWritten;
}

int SavePathStore::Fetch(SaveFileItem* items, const char* path) {
  // Whatever happens, the result is kOk. Entries past the loaded count keep whatever the caller
  // left in them.
  if (items && Load(path) == result::kOk) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      AnsiToWideBuf(items[i].szSavePath, entries_[i].first);
      AnsiToWideBuf(items[i].szFolderName, entries_[i].second);
    }
  }
  return result::kOk;
}

int SavePathStore::Load(const char* path) {
  TiXmlDocument doc;
  if (int loaded = xml_file::Load(path, doc); loaded != result::kOk) return loaded;
  // Cleared only after the file has parsed, so a file that fails to load keeps the previous list,
  // while a file without a root empties it.
  entries_.clear();
  const TiXmlElement* root = doc.RootElement();
  if (!root) return result::kCfgNoRoot;
  // The caller's array has room for SAVEFILEITEM_MAX entries; a longer, hand-made file is cut.
  for (const TiXmlElement* e = root->FirstChildElement(); e && entries_.size() < SAVEFILEITEM_MAX;
       e = e->NextSiblingElement()) {
    // The first attribute's value becomes the folder name whatever the attribute is called.
    entries_.emplace_back(Utf8ToAnsi(xml_file::TextOf(*e)), Utf8ToAnsi(xml_file::FirstAttributeValue(*e)));
  }
  return result::kOk;
}

int SavePathStore::Save(const char* path) const {
  TiXmlDocument doc;
  xml_file::AddDeclaration(doc);
  auto* root = new TiXmlElement("SavePathList");
  for (const auto& [folder, name] : entries_) {
    TiXmlElement* element = xml_file::NewTextElement("SavePath", AnsiToUtf8(folder));
    element->SetAttribute("FolderName", AnsiToUtf8(name));
    root->LinkEndChild(element);
  }
  doc.LinkEndChild(root);
  return xml_file::Save(doc, path);
}
