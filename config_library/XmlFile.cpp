#include "XmlFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "FileSystem.h"
#include "ReplacingFile.h"
#include "ResultCodes.h"
#include "XmlNesting.h"

namespace xml_file {
namespace {

// Line breaks as TinyXML's own file loader gives them to its parser: CR LF and lone CR as LF.
void NormaliseLineBreaks(std::string& data) {
  std::size_t out = 0;
  for (std::size_t in = 0; in < data.size(); ++in) {
    if (data[in] == '\r') {
      data[out++] = '\n';
      if (in + 1 < data.size() && data[in + 1] == '\n') ++in;
    } else {
      data[out++] = data[in];
    }
  }
  data.resize(out);
}

// TinyXML steps over a whole UTF-8 sequence as its lead byte announces it, also when the text
// ends inside one, and reads on from there: terminators after the text keep every such step
// inside the buffer and end the parse.
constexpr std::size_t kParserPadding = 16;

}  // namespace

int Load(const char* path, TiXmlDocument& doc) {
  if (!path || !*path) return result::kCfgNotParsed;
  std::optional<std::string> data = fs_util::ReadRegularFile(path, fs_util::kMaxSettingsFileBytes);
  if (!data) return result::kCfgNotParsed;
  NormaliseLineBreaks(*data);
  if (xml_nesting::ExceedsParserLimits(*data)) return result::kCfgNotParsed;
  data->append(kParserPadding, '\0');
  doc.Parse(data->c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return doc.Error() ? result::kCfgNotParsed : result::kOk;
}

int LoadChildTexts(const char* path, std::vector<std::string>& texts) {
  texts.clear();
  TiXmlDocument doc;
  if (int loaded = Load(path, doc); loaded != result::kOk) return loaded;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return result::kCfgNoRoot;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) texts.push_back(TextOf(*e));
  return result::kOk;
}

// The document replaces the target only once all of it is on the disk: a full disk, a folder
// without a free inode or without write access, or a crash in the middle of a save leave the
// old file as it was. It is never written in place, which would cut it short on a full disk.
int Save(const TiXmlDocument& doc, const char* path) {
  if (!path || !*path) return result::kCfgNotWritten;
  ReplacingFile file(path);
  if (!file.Open(0600)) return result::kCfgNotWritten;
  doc.SaveFile(file.Stream());
  return file.Commit() ? result::kOk : result::kCfgNotWritten;
}

void AddDeclaration(TiXmlDocument& doc) { doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "")); }

TiXmlElement* NewTextElement(const char* name, const std::string& text) {
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text));
  return element;
}

std::string TextOf(const TiXmlElement& element) {
  const char* text = element.GetText();
  return text ? text : "";
}

std::string FirstAttributeValue(const TiXmlElement& element) {
  const TiXmlAttribute* attribute = element.FirstAttribute();
  return attribute ? attribute->Value() : "";
}

std::optional<int> ScanInt(const char* text) {
  if (!text) return std::nullopt;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (*text < '0' || *text > '9') return std::nullopt;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t{INT_MAX} + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int ReadDecimal(const std::string& text) { return ScanInt(text.c_str()).value_or(0); }

}  // namespace xml_file
