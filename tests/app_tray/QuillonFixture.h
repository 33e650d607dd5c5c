// A program folder of the tests' own, copied from the installed one, with the configuration
// library and the virtual scanner loaded from it, and a private home and runtime folder.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>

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

 private:
  QTemporaryDir m_folder;
  std::unique_ptr<CZvScanApp> m_pApp;
};
