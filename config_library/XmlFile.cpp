#include "XmlFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "FileSystem.h"
#include "ReplacingFile.h"
#include "ResultCodes.h"

namespace xml_file {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or nothing for a path that is not a readable regular file of a settings
// file's size. The size is checked again while reading, as the file may still grow.
std::optional<std::string> ReadRegularFile(const char* path) {
  File file(std::fopen(path, "rb"));
  if (!file || !fs_util::IsRegularFileWithin(file.get(), fs_util::kMaxSettingsFileBytes)) return std::nullopt;
  std::string data;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    data.append(chunk, got);
    if (data.size() > fs_util::kMaxSettingsFileBytes) return std::nullopt;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return data;
}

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

// The end of the tag or declaration whose name starts at from: the next '>' outside quotes.
std::size_t TagEnd(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"' || text[i] == '\'') {
      i = text.find(text[i], i + 1);
      if (i == std::string_view::npos) break;
    } else if (text[i] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// TinyXML parses nested elements by recursion, so a deep enough nest overflows the stack. This
// follows the markup as TinyXML does and errs towards counting too deep, never too shallow:
// every tag that is not a closing one, a comment, CDATA or a declaration counts as an element.
bool NestsDeeperThan(std::string_view text, int limit) {
  text = text.substr(0, text.find('\0'));  // TinyXML stops there
  int depth = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    std::string_view rest = text.substr(at);
    std::size_t end;
    if (rest.starts_with("<!--")) {
      end = text.find("-->", at + 4);
    } else if (rest.starts_with("<![CDATA[")) {
      end = text.find("]]>", at + 9);
    } else if (rest.starts_with("<!")) {
      end = text.find('>', at + 2);
    } else if (rest.starts_with("<?")) {
      end = TagEnd(text, at + 2);
    } else if (rest.starts_with("</")) {
      depth = std::max(depth - 1, 0);
      end = text.find('>', at + 2);
    } else {
      end = TagEnd(text, at + 1);
      if ((end == std::string_view::npos || text[end - 1] != '/') && ++depth > limit) return true;
    }
    if (end == std::string_view::npos) break;
    at = end;
  }
  return false;
}

// Far deeper than any of the library's files, far shallower than what a thread's stack holds.
constexpr int kMaxNesting = 256;

// TinyXML steps over a whole UTF-8 sequence as its lead byte announces it, also when the text
// ends inside one, and reads on from there: terminators after the text keep every such step
// inside the buffer and end the parse.
constexpr std::size_t kParserPadding = 16;

}  // namespace

int Load(const char* path, TiXmlDocument& doc) {
  if (!path || !*path) return result::kCfgNotParsed;
  std::optional<std::string> data = ReadRegularFile(path);
  if (!data) return result::kCfgNotParsed;
  if (NestsDeeperThan(*data, kMaxNesting)) return result::kCfgNotParsed;
  NormaliseLineBreaks(*data);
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
