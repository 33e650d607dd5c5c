/*
 * Builds a throwaway copy of the installed program folder for tests, points HOME and
 * XDG_RUNTIME_DIR at private folders inside it, writes the on-screen language, and then starts the
 * application object over that copy. The files and the environment are put in place before
 * CZvScanApp is made and before its libraries, model list and window layer are loaded.
 */
#include "QuillonFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>

#include "AppFolders.h"
#include "CCfgObject.h"
#include "CZvScanApp.h"
#include "UserCfgFiles.h"

namespace {

void WriteLanguage(const QString& dist, int nLanguage) {
  const QString path = dist + "/HKCfg/Preference.xml";
  QFile file(path);
  // Reads the whole preferences file, replaces the value of every nOSDLanguage element with
  // nLanguage, and rewrites the file from the start.
  file.open(QIODevice::ReadOnly);
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  text.replace(QRegularExpression("<nOSDLanguage>[^<]*</nOSDLanguage>"),
               QString("<nOSDLanguage>%1</nOSDLanguage>").arg(nLanguage));
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(text.toUtf8());
}

}  // namespace

QuillonFixture::QuillonFixture(int nLanguage) {
  const QString dist = Dist();
  std::filesystem::copy(QUILLON_DIST_DIR, dist.toStdString(), std::filesystem::copy_options::recursive);
  // Users of the installed folder leave their own settings in it: start from the shipped ones.
  for (const auto& entry : std::filesystem::directory_iterator(dist.toStdString() + "/HKCfg")) {
    if (entry.is_directory()) std::filesystem::remove_all(entry.path());
  }
  const QString home = m_folder.path() + "/home";
  const QString run = m_folder.path() + "/run";
  QDir().mkpath(home);
  QDir().mkpath(run);
  // The runtime folder gets owner-only read, write and execute permissions.
  QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("HOME", home.toUtf8().constData(), 1);
  setenv("XDG_RUNTIME_DIR", run.toUtf8().constData(), 1);
  WriteLanguage(dist, nLanguage);
  m_pApp = std::make_unique<CZvScanApp>();
  SetAppFolder((dist + "/").toStdU16String());
  m_pApp->InitLibraries();
  m_pApp->LoadModelList();
  m_pApp->ConnectWindowLayer();
}

QuillonFixture::~QuillonFixture() { m_pApp.reset(); }

QString QuillonFixture::Dist() const { return m_folder.path() + "/dist"; }

int QuillonFixture::Control(const QStringList& arguments) const {
  // QProcess::execute waits for the tool to finish and returns its exit code, or a negative value
  // if the tool could not start or crashed.
  return QProcess::execute(Dist() + "/fenrowe-ctl", arguments);
}
