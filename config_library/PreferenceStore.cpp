/*
 * Converts between a PreferenceCfg and a file whose root holds seven text elements in
 * kElementNames order. texts_ keeps the values as UTF-8 and decimal strings. Store fills texts_
 * from the record and writes all seven elements. Fetch reloads texts_ by position, ignoring
 * element names, and parses the values back.
 */
#include "PreferenceStore.h"

#include <tinyxml.h>

#include <array>
#include <cstdint>

#include "ResultCodes.h"
#include "TextConvert.h"
#include "XmlFile.h"

namespace {

// The file's elements in file order.
enum PreferencePosition : std::size_t {
  kName,
  kOSDLanguage,
  kEnableDirectScan,
  kApplyWith,
  kShowTip,
  kPowerSaving,
  kPromptBigImageMemory,
  // Seven positions; each one indexes both texts_ and kElementNames.
  kPreferenceCount
};

constexpr std::array<const char*, kPreferenceCount> kElementNames = {
    "szSelectScannerName", "nOSDLanguage",          "bEnableDirectScan", "nApplyWith", "nShowTip",
    "nPowerSaving",        "nPromptBigImageMemory",
};

// Any nonzero decimal becomes 1: "2" gives 1, and "abc" gives 0.
uint8_t Flag(const std::string& text) { return xml_file::ReadDecimal(text) != 0 ? 1 : 0; }

}  // namespace

int PreferenceStore::Store(const PreferenceCfg* record, const char* path) {
  // The name is read as a terminated wide string, so a null one is refused before texts_ changes.
  if (!record || !path || !*path || !record->szSelectScannerName) return result::kCfgBadArgument;
  texts_.resize(kPreferenceCount);
  texts_[kName] = WideToUtf8(record->szSelectScannerName);
  texts_[kOSDLanguage] = std::to_string(record->nOSDLanguage);
  texts_[kEnableDirectScan] = std::to_string(unsigned{record->bEnableDirectScan});
  texts_[kApplyWith] = std::to_string(record->nApplyWith);
  texts_[kShowTip] = std::to_string(unsigned{record->nShowTip});
  texts_[kPowerSaving] = std::to_string(unsigned{record->nPowerSaving});
  texts_[kPromptBigImageMemory] = std::to_string(unsigned{record->nPromptBigImageMemory});

  TiXmlDocument doc;
  xml_file::AddDeclaration(doc);
  auto* root = new TiXmlElement("cfg");
  for (std::size_t i = 0; i < kPreferenceCount; ++i)
    root->LinkEndChild(xml_file::NewTextElement(kElementNames[i], texts_[i]));
  doc.LinkEndChild(root);
  return xml_file::Save(doc, path);
}

int PreferenceStore::Fetch(PreferenceCfg* record, const char* path) {
  if (!record) return result::kCfgBadArgument;
  // A failed load leaves texts_ empty, because LoadChildTexts clears it first.
  if (int loaded = xml_file::LoadChildTexts(path, texts_); loaded != result::kOk) return loaded;
  // Elements past the seventh are ignored.
  if (texts_.size() < kPreferenceCount) return result::kCfgWrongCount;
  // A new buffer is made on each call. The buffer the record pointed to before is not freed here.
  record->szSelectScannerName = Utf8ToWideNew(texts_[kName].c_str());
  record->nOSDLanguage = xml_file::ReadDecimal(texts_[kOSDLanguage]);
  record->bEnableDirectScan = Flag(texts_[kEnableDirectScan]);
  record->nApplyWith = xml_file::ReadDecimal(texts_[kApplyWith]);
  record->nShowTip = Flag(texts_[kShowTip]);
  record->nPowerSaving = Flag(texts_[kPowerSaving]);
  // Unlike the three flags, this keeps its number, cut to the low byte: 300 becomes 44.
  record->nPromptBigImageMemory = static_cast<uint8_t>(xml_file::ReadDecimal(texts_[kPromptBigImageMemory]));
  return result::kOk;
}
