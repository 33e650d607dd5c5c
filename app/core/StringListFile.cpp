#include "StringListFile.h"

#include "platform/core/ProgramLog.h"
#include "FileSystem.h"
#include "ReplacingFile.h"
#include "ResultCodes.h"
#include "TextConvert.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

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
  TiXmlDocument document;
  std::unique_ptr<std::FILE, FileCloser> file(path != nullptr ? std::fopen(path, "rb") : nullptr);
  if (!file || !fs_util::IsRegularFileWithin(file.get(), fs_util::kMaxSettingsFileBytes) ||
      !document.LoadFile(file.get())) {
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
