/*
 * Keeps the job file in destinations_ as ANSI texts, one vector per destination in kJobSettings
 * order, with scanTo_ holding the root attribute. Fetch with reload runs Load, which rebuilds the
 * whole cache, and then Fill turns one destination's texts into ButtonCfg fields through
 * kJobSettings' member pointers. Store goes the other way: Overwrite turns the record's fields
 * into texts, and BuildDocument writes every destination from the cache. A destination never
 * loaded is therefore saved with empty texts.
 */
#include "JobStore.h"

#include <tinyxml.h>

#include "FixedField.h"
#include "JobSettings.h"
#include "ResultCodes.h"
#include "TextConvert.h"
#include "XmlFile.h"

namespace {

bool IsDestination(int index) { return index >= 0 && index < kDestinationCount; }

}  // namespace

int JobStore::Store(const ButtonCfg& record, const char* path) {
  // m_nScanTo selects both the cache slot and the saved root attribute. A value outside 0 to
  // kDestinationCount - 1 leaves the cache unchanged.
  if (!IsDestination(record.m_nScanTo)) return result::kCfgNotWritten;
  // A destination read short, or never read, is written with empty texts for what it lacks;
  // texts beyond the 61 settings are dropped.
  for (SettingTexts& texts : destinations_) texts.resize(kButtonCfgSettingCount);
  Overwrite(destinations_[record.m_nScanTo], record);
  scanTo_ = record.m_nScanTo;
  TiXmlDocument doc;
  BuildDocument(doc);
  return xml_file::Save(doc, path);
}

int JobStore::Fetch(ButtonCfg& record, const char* path, bool reload) {
  if (reload) {
    int loaded = Load(path);
    // This is set even when Load fails. If the failure came before the root was read, scanTo_ and
    // so m_nScanTo keep the earlier value.
    record.m_nScanTo = scanTo_;
    if (loaded != result::kOk) return loaded;
  }
  // Without reload, the caller's m_nScanTo picks the destination. An invalid value gets
  // kCfgNotWritten here as well.
  if (!IsDestination(record.m_nScanTo)) return result::kCfgNotWritten;
  const SettingTexts& texts = destinations_[record.m_nScanTo];
  // A destination with fewer than 61 texts, such as one read short or cleared by a failed Load, is
  // refused rather than indexed past its end. Texts beyond 61 are ignored by Fill.
  if (texts.size() < kButtonCfgSettingCount) return result::kCfgWrongCount;
  Fill(record, texts);
  return result::kOk;
}

int JobStore::Load(const char* path) {
  // Cleared first, so after a failed or partial load the missing destinations are empty and a
  // later Fetch of them reports kCfgWrongCount.
  for (SettingTexts& texts : destinations_) texts.clear();
  TiXmlDocument doc;
  if (int loaded = xml_file::Load(path, doc); loaded != result::kOk) return loaded;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return result::kCfgNoRoot;
  // The root's first attribute is read as a decimal whatever its name, and gives 0 when it is
  // missing.
  scanTo_ = xml_file::ReadDecimal(xml_file::FirstAttributeValue(*root));
  int read = 0;
  // Destinations are taken by position, not by element name, and children past the sixth are
  // ignored. Fewer than six children give kCfgWrongCount, but the destinations already read stay
  // in the cache.
  for (const TiXmlElement* dest = root->FirstChildElement(); dest && read < kDestinationCount;
       dest = dest->NextSiblingElement(), ++read) {
    for (const TiXmlElement* setting = dest->FirstChildElement(); setting; setting = setting->NextSiblingElement()) {
      destinations_[read].push_back(Utf8ToAnsi(xml_file::TextOf(*setting)));
    }
  }
  return read == kDestinationCount ? result::kOk : result::kCfgWrongCount;
}

void JobStore::Fill(ButtonCfg& record, const SettingTexts& texts) const {
  for (std::size_t i = 0; i < kJobSettings.size(); ++i) {
    const JobSetting& setting = kJobSettings[i];
    if (setting.text) {
      AnsiToWideBuf(record.*setting.text, texts[i]);
    } else {
      // A text that does not start with an integer gives 0.
      record.*setting.number = xml_file::ReadDecimal(texts[i]);
    }
  }
}

void JobStore::Overwrite(SettingTexts& texts, const ButtonCfg& record) const {
  for (std::size_t i = 0; i < kJobSettings.size(); ++i) {
    const JobSetting& setting = kJobSettings[i];
    // Every position is assigned, so texts must already hold kButtonCfgSettingCount entries; Store
    // resizes all destinations before it calls this.
    texts[i] = setting.text ? WStringToAnsi(FieldText(record.*setting.text)) : std::to_string(record.*setting.number);
  }
}

void JobStore::BuildDocument(TiXmlDocument& doc) const {
  xml_file::AddDeclaration(doc);
  auto* root = new TiXmlElement("cfg");
  root->SetAttribute("m_nScanTo", scanTo_);
  for (int d = 0; d < kDestinationCount; ++d) {
    auto* dest = new TiXmlElement(kDestinationNames[d]);
    for (std::size_t i = 0; i < kJobSettings.size(); ++i) {
      // This indexes destinations_[d][i] for every setting of every destination, which relies on
      // Store's resize.
      dest->LinkEndChild(xml_file::NewTextElement(kJobSettings[i].name, AnsiToUtf8(destinations_[d][i])));
    }
    root->LinkEndChild(dest);
  }
  doc.LinkEndChild(root);
}
