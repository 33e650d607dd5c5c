// Tells the event panel when the desktop session becomes the active one on its seat or stops
// being it (the user switches to another session and back), from systemd-logind's "Active"
// property of the program's own session on the system bus.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The codes the panel reacts to.
enum SessionChange : int { WTS_CONSOLE_CONNECT = 1, WTS_CONSOLE_DISCONNECT = 2 };

class CSessionWatch : public QObject {
  Q_OBJECT

 public:
  using ChangeHandler = std::function<void(int code)>;
  CSessionWatch(ChangeHandler onChange, QObject* parent);

  // Starts watching; false where there is no system bus or no session of this process.
  bool Register();
  bool Unregister();

 private slots:
  void OnPropertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);

 private:
  QString FindSessionPath() const;
  void Report(bool bActive);

  ChangeHandler m_onChange;
  QString m_strSessionPath;
};
