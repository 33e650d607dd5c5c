#include "XmlFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ResultCodes.h"

namespace xml_file {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool IsRegularFile(std::FILE* file) {
  struct stat st {};
  return ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int Load(const char* path, TiXmlDocument& doc) {
  if (!path || !*path) return result::kCfgNotParsed;
  File file(std::fopen(path, "rb"));
  // TinyXML sizes its buffer from the file's length, which a folder does not have.
  if (!file || !IsRegularFile(file.get())) return result::kCfgNotParsed;
  return doc.LoadFile(file.get()) ? result::kOk : result::kCfgNotParsed;
}

int Save(const TiXmlDocument& doc, const char* path) {
  if (!path || !*path) return result::kCfgNotWritten;
  std::FILE* file = std::fopen(path, "w");
  if (!file) return result::kCfgNotWritten;
  bool printed = doc.SaveFile(file);
  // A write that fails only when the buffer is flushed shows in fclose.
  bool closed = std::fclose(file) == 0;
  return printed && closed ? result::kOk : result::kCfgNotWritten;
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
