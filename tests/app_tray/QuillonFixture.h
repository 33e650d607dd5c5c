// A program folder of the tests' own, copied from the installed one, with the configuration
// library and the virtual scanner loaded from it, a private home and runtime folder, and fake
// session watchers for its windows.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "FakeSessionWatch.h"

class CZvScanApp;

class QuillonFixture {
 public:
  // nLanguage: the on-screen language (a LANGID) written into the user's preferences.
  explicit QuillonFixture(int nLanguage = 1033);
  ~QuillonFixture();

  QString Dist() const;
  // Runs the virtual scanner's control tool; its exit status.
  int Control(const QStringList& arguments) const;
  CZvScanApp& App() { return *m_pApp; }
  // The windows made while the fixture lives watch the session through fakes.
  FakeSessionWatch* SessionWatch() const { return m_sessionWatches.Last(); }

 private:
  FakeSessionWatches m_sessionWatches;
  QTemporaryDir m_folder;
  std::unique_ptr<CZvScanApp> m_pApp;
};
