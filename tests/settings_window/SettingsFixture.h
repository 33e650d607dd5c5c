// A program folder of the test's own with the configuration library loaded and the virtual
// scanner opened with one model, the window port recording the status messages, and helpers
// to read job files by content.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeScanUi.h"
#include "ProcessCups.h"
#include "QuillonFixture.h"

// Waits are generous: a sanitizer build under a full parallel test run is slow.
inline constexpr int kWaitMs = 30000;

// A job file as its settings: the stored destination and, per destination, (name, text).
struct JobFile {
  int scanTo = -1;
  std::vector<std::vector<std::pair<QString, QString>>> destinations;
  QString Value(int destination, const QString& name) const;
  void Set(int destination, const QString& name, const QString& text);
  bool operator==(const JobFile& other) const = default;
};
JobFile ReadJobFile(const QString& path);
QString DescribeDifference(const JobFile& actual, const JobFile& expected);

class SettingsFixture {
 public:
  explicit SettingsFixture(const QString& model = QStringLiteral("DS-360"), int nLanguage = 1033);
  ~SettingsFixture();

  // The user's job file of button n (0..3), made from the defaults on first use.
  QString JobPath(int nButton) const;
  QString DefaultJobPath(int nButton) const;
  // How many status messages with code `code`'s text were shown so far.
  int MessagesShown(int code);
  void SetShowTip(bool bShow);

  // First, before the fixture's home: the destination page lists the printers of the process's
  // own scheduler, never the machine's.
  PrivateCups& printers;
  QuillonFixture quillon;
  FakeScanUi ui;
};
