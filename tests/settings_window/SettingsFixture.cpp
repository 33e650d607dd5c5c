/*
 * Reads job files as XML by element depth: the root's m_nScanTo attribute, one destination per
 * second-level element, and a (name, trimmed text) pair per third-level element.
 * DescribeDifference names the first mismatch for a failure message. The fixture hooks the fake UI
 * as the scan UI port, opens the scanner with one model and requests the four button file paths;
 * its destructor unhooks the port. MessagesShown counts boxes and notices whose text matches a
 * code's message.
 */
#include "SettingsFixture.h"

#include <QFile>
#include <QXmlStreamReader>

#include "CCfgObject.h"
#include "CHLDObject.h"
#include "ScanUiPort.h"
#include "UserCfgFiles.h"

// Uses a linear search and returns "<missing>" when the name is absent. at() throws
// std::out_of_range for a bad destination index.
QString JobFile::Value(int destination, const QString& name) const {
  for (const auto& [key, text] : destinations.at(destination)) {
    if (key == name) return text;
  }
  return QStringLiteral("<missing>");
}

// Changes every entry with that name; when the name is absent, nothing is added.
void JobFile::Set(int destination, const QString& name, const QString& text) {
  for (auto& [key, value] : destinations.at(destination)) {
    if (key == name) value = text;
  }
}

JobFile ReadJobFile(const QString& path) {
  JobFile job;
  QFile file(path);
  // An unreadable file gives the default: scanTo -1 and no destinations.
  if (!file.open(QIODevice::ReadOnly)) return job;
  QXmlStreamReader xml(&file);
  int depth = 0;
  QString name;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        if (depth == 1) job.scanTo = xml.attributes().value(QStringLiteral("m_nScanTo")).toInt();
        if (depth == 2) job.destinations.emplace_back();
        // readElementText consumes the element's end tag, so no EndElement reaches the switch for
        // it; the next line undoes the increment instead.
        if (depth == 3) job.destinations.back().emplace_back(xml.name().toString(), xml.readElementText().trimmed());
        if (depth == 3) --depth;
        break;
      case QXmlStreamReader::EndElement: --depth; break;
      default: break;
    }
  }
  return job;
}

QString DescribeDifference(const JobFile& actual, const JobFile& expected) {
  if (actual.scanTo != expected.scanTo)
    return QStringLiteral("m_nScanTo %1 != %2").arg(actual.scanTo).arg(expected.scanTo);
  if (actual.destinations.size() != expected.destinations.size()) return QStringLiteral("destination count");
  for (std::size_t d = 0; d < actual.destinations.size(); ++d) {
    // The common prefix is compared first, so the message names the first differing setting before
    // falling back to "setting count".
    for (std::size_t i = 0; i < actual.destinations[d].size() && i < expected.destinations[d].size(); ++i) {
      if (actual.destinations[d][i] != expected.destinations[d][i]) {
        return QStringLiteral("destination %1 %2: '%3' != '%4'")
            .arg(d)
            .arg(actual.destinations[d][i].first, actual.destinations[d][i].second, expected.destinations[d][i].second);
      }
    }
    if (actual.destinations[d].size() != expected.destinations[d].size()) return QStringLiteral("setting count");
  }
  // An empty string means the two are equal.
  return QString();
}

// printers is declared first and therefore initialised first. A scheduler that fails to start only
// produces a warning.
SettingsFixture::SettingsFixture(const QString& model, int nLanguage) : printers(ProcessCups()), quillon(nLanguage) {
  if (!printers.Started()) qWarning("no private CUPS scheduler: %s", printers.Why().c_str());
  SetScanUiPort(&ui);
  CHLDObject::GetInstance()->InitScanner(model.toStdU16String());
  // The returned paths are discarded; the calls are made only for the effect of a first request.
  for (int i = 0; i < 4; ++i) GetMyCfgFilePathByType(CFG_FILE_BUTTON, i);
}

// The port is unhooked before ui, which it points at, is destroyed.
SettingsFixture::~SettingsFixture() { SetScanUiPort(nullptr); }

QString SettingsFixture::JobPath(int nButton) const {
  return QString::fromLocal8Bit(GetMyCfgFilePathByType(CFG_FILE_BUTTON, nButton));
}

QString SettingsFixture::DefaultJobPath(int nButton) const {
  return QString::fromLocal8Bit(GetMyCfgFilePathByType(CFG_FILE_DEF_BUTTON, nButton));
}

int SettingsFixture::MessagesShown(int code) {
  ErrorInfo info{};
  // Returns -1 when the code is unknown or has no message, which keeps that case apart from 0
  // shown.
  if (!CCfgObject::GetInstance()->FindErrorInfo(code, &info) || info.szMessage == nullptr) return -1;
  const std::u16string text(info.szMessage);
  // ui.lock is held while both lists are read.
  std::lock_guard<std::mutex> guard(ui.lock);
  int count = 0;
  for (const auto& box : ui.boxes) count += box.text == text ? 1 : 0;
  for (const auto& notice : ui.notices) count += notice == text ? 1 : 0;
  return count;
}

void SettingsFixture::SetShowTip(bool bShow) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  PreferenceCfg preference = cfg->GetPreference();
  // This is a read-modify-write, so every other preference keeps its value.
  preference.nShowTip = bShow ? 1 : 0;
  cfg->SetPreference(preference);
}
