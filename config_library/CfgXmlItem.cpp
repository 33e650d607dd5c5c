/*
 * Reads the two item lists into CfgXmlItem records. ForEachItemElement loads and parses the file
 * through xml_file::Load and walks the root's child elements in order. Each loader's lambda turns
 * one element into a record and decides whether the walk goes on. Records are appended: items is
 * not cleared first, and a load failure or a missing root returns its code before anything is
 * pushed.
 */
#include "CfgXmlItem.h"

#include <tinyxml.h>

#include <memory>

#include "ResultCodes.h"
#include "TextConvert.h"
#include "XmlFile.h"

namespace {

std::string KeyOf(const TiXmlElement& element) {
  const char* text = element.GetText();
  if (!text) return {};
  // The element's UTF-8 text is converted to the ANSI code page; unique_ptr<char[]> releases the
  // converted buffer once the string has copied it.
  std::unique_ptr<char[]> key(Utf8ToAnsiNew(text));
  return key.get();
}

int IntAttribute(const TiXmlElement& element, const char* name, int fallback) {
  // A missing attribute, or one whose text does not start with an integer, gives fallback:
  // show="abc" gives 1, while show="0x" gives 0.
  return xml_file::ScanInt(element.Attribute(name)).value_or(fallback);
}

// Loads path and hands each child element of its root to add, until add returns false.
template <typename Add>
int ForEachItemElement(const char* path, Add add) {
  TiXmlDocument doc;
  if (int loaded = xml_file::Load(path, doc); loaded != result::kOk) return loaded;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return result::kCfgNoRoot;
  // The body is empty on purpose: the condition calls add and stops at the first false it returns.
  for (const TiXmlElement* e = root->FirstChildElement(); e && add(*e); e = e->NextSiblingElement()) {
  }
  return result::kOk;
}

}  // namespace

int LoadUIItemXml(const char* path, std::vector<CfgXmlItem>& items) {
  return ForEachItemElement(path, [&items](const TiXmlElement& e) {
    items.push_back({0, IntAttribute(e, "show", 1), IntAttribute(e, "enable", 1), KeyOf(e)});
    return true;
  });
}

int LoadErrorInfoXml(const char* path, std::size_t maxItems, std::vector<CfgXmlItem>& items) {
  return ForEachItemElement(path, [&items, maxItems](const TiXmlElement& e) {
    const TiXmlAttribute* code = e.FirstAttribute();
    const TiXmlAttribute* shown = code ? code->Next() : nullptr;
    // An element without both attributes has no code to file its message under.
    if (shown)
      items.push_back({xml_file::ReadDecimal(code->Value()), xml_file::ReadDecimal(shown->Value()), 1, KeyOf(e)});
    // Returning false stops the walk once items holds maxItems records. With items empty and
    // maxItems 128, the 128th record ends it. An element skipped for lacking attributes still ends
    // the walk if the count has already reached the cap.
    return items.size() < maxItems;
  });
}
