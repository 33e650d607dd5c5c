// Reading and writing the library's XML files with TinyXML, and the value rules they share.
#pragma once

#include <tinyxml.h>

#include <optional>
#include <string>
#include <vector>

namespace xml_file {

// Parses the file at path into doc: 0, or -50 when it cannot be opened or parsed (also for a
// null or empty path, for anything but a regular file, for a file larger than
// fs_util::kMaxSettingsFileBytes and for elements nested deeper than the parser can take).
int Load(const char* path, TiXmlDocument& doc);

// The texts of the root's child elements in order ("" for one without text) into texts, which
// is emptied first: 0, -50 or -51 (no root element).
int LoadChildTexts(const char* path, std::vector<std::string>& texts);

// Writes doc to path with TinyXML's printer through a ReplacingFile: 0, or -56 when the file
// cannot be written, the old file then left as it was.
int Save(const TiXmlDocument& doc, const char* path);

// Adds the declaration with version "1.0" and encoding "UTF-8", without standalone.
void AddDeclaration(TiXmlDocument& doc);

// A new element holding one text child, also when the text is empty, so it prints as
// <name>text</name> or <name></name>.
TiXmlElement* NewTextElement(const char* name, const std::string& text);

// The element's text as the reader condensed it, "" when it has none.
std::string TextOf(const TiXmlElement& element);

// The value of the element's first attribute, whatever its name; "" without one.
std::string FirstAttributeValue(const TiXmlElement& element);

// Standard integer scanning: leading blanks, an optional sign, digits; nothing when no digit
// follows. Values beyond the int range saturate.
std::optional<int> ScanInt(const char* text);

// ScanInt, with 0 when there are no digits.
int ReadDecimal(const std::string& text);

}  // namespace xml_file
